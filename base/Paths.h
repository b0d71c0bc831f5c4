#pragma once

// Small path operations shared by the file code. Paths are raw bytes with "/" as separator;
// nothing here assumes they are valid UTF-8.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vesk {

inline constexpr char kSeparator = '/';

// The mount point of the volume holding an existing path, ending in "/" ("/" for the root
// file system, "/media/usb/" for a mounted stick). Symbolic links in the path are resolved
// first. Not found when the path does not exist or no mount point can be determined.
std::optional<std::string> volumeRoot(const std::string& path);

// Member paths written on Windows use "\": turns each into "/".
std::string normalizeSeparators(std::string path);

// Whether a member path read from an archive may be used below an extraction folder: not empty,
// not absolute (no leading "/" or "\"), no ":" anywhere and no ".." component. Components are
// split at "/" only, so callers normalize the separators first. Empty and "." components are
// allowed.
bool isSafeMemberPath(std::string_view path);

// The folder of a path without its trailing "/", and the file name after it, as shown in the
// lists. A file directly in the root folder keeps "/" as its folder; a path without any "/" has
// an empty folder.
std::pair<std::string, std::string> splitFolderAndName(std::string_view path);

// The path with a "/" appended unless it already ends in one (an empty path stays empty).
std::string withTrailingSeparator(std::string path);

// A field of /proc/self/mountinfo with its "\\ooo" escapes (space, tab, newline,
// backslash) decoded.
std::string decodeMountField(std::string_view field);

// The absolute path of the running program (from /proc/self/exe); empty when unknown.
std::string runningProgramPath();

// Calls `visit` with each line of a mountinfo file (its line end removed) until it returns
// false. False when the file cannot be opened.
bool forEachMountInfoLine(const std::string& path,
                          const std::function<bool(std::string_view line)>& visit);

// The next blank-separated field of a mountinfo line, removed from `rest`; still escaped
// (decodeMountField decodes it). Empty at the end of the line.
std::string_view takeMountField(std::string_view& rest);

} // namespace vesk
