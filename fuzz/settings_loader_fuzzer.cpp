// The settings loader on a file of any bytes, read both as a user's settings file and as the
// program's own file. What a user's file loads must be stored by saveSettings and load back
// the same.
//
// Inputs that declare long folder lists are loaded and go no further: each of their
// thousands of entries costs allocations in every load and save under the sanitizers, and the
// fuzzer came to favour them, down to tens of executions a second. The limit on the declared
// count and the save of long lists have tests of their own (SettingsFileTest, IniFileTest).

#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFile.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = vesk::fuzz::writeScratchFile(
        "input.vsk", std::string_view(reinterpret_cast<const char*>(data), size));
    static const std::string missingProgramFile = vesk::fuzz::scratchPath("missing.ini");
    static const std::string savedPath = vesk::fuzz::scratchPath("saved.vsk");
    constexpr size_t kLongFolderList = 2000;

    // As the program's own file: only its saveOnExit decides whether anything else is read.
    vesk::Options asProgram;
    (void)vesk::loadSettingsFile(asProgram, path, path, size % 2 == 0);

    vesk::Options loaded;
    if (!vesk::loadSettingsFile(loaded, path, missingProgramFile, true)) {
        return 0;
    }
    for (const vesk::SideOptions& side : loaded.Side) {
        if (side.DirListBox.size() > kLongFolderList) {
            return 0;
        }
    }
    // A fresh file each time, so that nothing of the previous input is kept in it.
    vesk::fuzz::writeScratchFile("saved.vsk", "");
    if (!vesk::saveSettings(loaded, savedPath)) {
        return 0;
    }
    vesk::Options reloaded;
    VESK_FUZZ_CHECK(vesk::loadSettingsFile(reloaded, savedPath, missingProgramFile, true));
    VESK_FUZZ_CHECK(reloaded == loaded);
    return 0;
}
