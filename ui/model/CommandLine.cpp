/*
 * Turns the positional arguments into a StartupRequest. Existence is tested through the callback,
 * so the choice can be checked without a file system; isExistingFile is the test the program
 * passes in.
 */
#include "ui/model/CommandLine.h"

#include <sys/stat.h>

namespace vesk {

StartupRequest startupRequest(const std::vector<std::string>& arguments,
                              const std::function<bool(const std::string&)>& exists)
{
    StartupRequest request;
    const bool first = !arguments.empty() && exists(arguments[0]);
    const bool second = arguments.size() > 1 && exists(arguments[1]);
    if (first) {
        request.settingsFile = arguments[0];
    } else if (second) {
        request.settingsFile = arguments[1];
    }
    if (!arguments.empty() && arguments[0] == "-a") {
        // With {"-a", "x.vsk"} and x.vsk present, the result is settingsFile x.vsk and autoRun.
        // With x.vsk absent, autoRunFileMissing is set instead.
        request.autoRun = second;
        request.autoRunFileMissing = !second;
    }
    return request;
}

bool isExistingFile(const std::string& path)
{
    struct stat st = {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace vesk
