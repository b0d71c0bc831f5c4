#pragma once

// What veskwin takes from its command line, without Qt. The arguments are positional:
//   veskwin                   the program's own settings file
//   veskwin FILE              FILE, when it exists, instead of the program's own
//   veskwin -a FILE           FILE loaded and run at once; the program ends when the run
//                             finishes (a stopped run leaves it open)
// "-a" counts only as the first argument and exactly so. The settings file is the first
// argument when that names an existing file, else the second when that does; otherwise the
// program's own. "-a" with a second argument that names no existing file runs nothing and is
// reported ("File not found."); any other argument that names no file is ignored.

#include <functional>
#include <string>
#include <vector>

namespace vesk {

struct StartupRequest
{
    std::string settingsFile; // empty: the program's own
    bool autoRun = false;
    bool autoRunFileMissing = false; // "-a" without an existing file: say so, run nothing

    bool operator==(const StartupRequest&) const = default;
};

// `arguments` without the program's name; `exists` tells whether a path names an existing file.
StartupRequest startupRequest(const std::vector<std::string>& arguments,
                              const std::function<bool(const std::string&)>& exists);

// The test the program uses: the path names an existing file that is not a folder.
bool isExistingFile(const std::string& path);

} // namespace vesk
