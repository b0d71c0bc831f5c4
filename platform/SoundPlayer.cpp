#include "platform/SoundPlayer.h"

#include "base/FileIo.h"
#include "base/Spawn.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vesk {

namespace {

void putLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Whether an executable of that name is on PATH.
bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Starts the first player found on `file` (given as an argument, never through a shell) and
// reaps it in the background. keepFd, when not -1, is passed on to the player and closed here.
void spawnPlayer(const std::string& file, int keepFd)
{
    static const std::vector<std::vector<std::string>> kPlayers = {
        {"paplay"}, {"pw-play"}, {"aplay", "-q"}};
    for (const auto& player : kPlayers) {
        if (!onPath(player[0])) {
            continue;
        }
        std::vector<std::string> argv = player;
        argv.push_back(file);
        (void)spawnProgram(argv, ChildEnd::Detach, keepFd);
        break;
    }
    if (keepFd >= 0) {
        ::close(keepFd);
    }
}

} // namespace

std::string makeToneWav(int frequencyHz, int durationMs, int sampleRate)
{
    const uint32_t samples = static_cast<uint32_t>(static_cast<uint64_t>(sampleRate)
                                                   * static_cast<uint64_t>(durationMs) / 1000);
    const uint32_t dataBytes = samples * 2;
    std::string wav;
    wav.reserve(44 + dataBytes);
    wav += "RIFF";
    putLe(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);                                    // format chunk size
    putLe(wav, 1, 2);                                     // PCM
    putLe(wav, 1, 2);                                     // mono
    putLe(wav, static_cast<uint32_t>(sampleRate), 4);     // samples per second
    putLe(wav, static_cast<uint32_t>(sampleRate) * 2, 4); // bytes per second
    putLe(wav, 2, 2);                                     // block align
    putLe(wav, 16, 2);                                    // bits per sample
    wav += "data";
    putLe(wav, dataBytes, 4);
    const double step = 2.0 * M_PI * frequencyHz / sampleRate;
    for (uint32_t i = 0; i < samples; ++i) {
        const auto value = static_cast<int16_t>(std::lround(12000.0 * std::sin(step * i)));
        putLe(wav, static_cast<uint16_t>(value), 2);
    }
    return wav;
}

void SystemSoundPlayer::beep(int frequencyHz, int durationMs)
{
    // The tone lives in an anonymous memory file that the player opens through /proc, so no
    // temporary file is left behind.
    const int fd = memfd_create("vesk-beep.wav", MFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::string wav = makeToneWav(frequencyHz, durationMs);
    if (!writeAll(fd, wav).ok()) {
        ::close(fd);
        return;
    }
    spawnPlayer("/proc/self/fd/" + std::to_string(fd), fd);
}

void SystemSoundPlayer::playFileAsync(const std::string& path)
{
    if (path.empty() || access(path.c_str(), R_OK) != 0) {
        return;
    }
    spawnPlayer(path, -1);
}

} // namespace vesk
