#pragma once

// A file in a private temporary folder that a fuzz target rewrites with each input, for the
// parsers that read a path or a descriptor. The folder is made once per process under $TMPDIR
// (or /tmp) and removed at exit.

#include <string>
#include <string_view>

namespace vesk::fuzz {

// The path of a regular file named `name` in the process's scratch folder, holding `bytes`.
// Aborts when the file cannot be written: a target must not go on with stale input.
const std::string& writeScratchFile(std::string_view name, std::string_view bytes);

// The path `name` would have in the scratch folder; nothing is written.
std::string scratchPath(std::string_view name);

} // namespace vesk::fuzz
