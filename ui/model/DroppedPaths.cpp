#include "ui/model/DroppedPaths.h"

#include "base/CHandles.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vesk {

std::string resolveDroppedPath(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    // A dangling link, a loop or a target that cannot be reached fails here: the link stays.
    const MallocedString target(::realpath(path.c_str(), nullptr));
    if (!target) {
        return path;
    }
    return target.get();
}

} // namespace vesk
