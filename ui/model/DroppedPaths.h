#pragma once

// What a path dropped from the file manager stands for. A dropped symbolic link stands for what
// it points to, so a link to a folder adds that folder; a link that leads nowhere is kept as
// dropped (the folder list then falls back to its parent folder); every other path is taken as
// it is. Paths are raw bytes.

#include <string>

namespace vesk {

// The target of `path` when it is a symbolic link that resolves (every link on the way
// followed, as realpath does); otherwise `path` unchanged.
std::string resolveDroppedPath(const std::string& path);

} // namespace vesk
