// vesk: the console front end. Until the full run arrives it answers --version and --help.

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage = "usage: vesk [OPTIONS] FOLDER...\n"
                           "       vesk [OPTIONS] -s SRC... -d DEST...\n"
                           "\n"
                           "Finds files whose contents are byte-for-byte identical.\n"
                           "\n"
                           "  -h, --help       show this help and exit\n"
                           "      --version    show the version and exit\n";

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vesk %s\n", VESK_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    std::fputs(kUsage, stderr);
    return 2;
}
