#pragma once

// Starting another program: looked up on PATH and given its arguments as a vector, never
// through a shell, so no argument can change what runs.

#include "base/Result.h"

#include <string>
#include <vector>

namespace vesk {

// What spawnProgram does once the child runs.
enum class ChildEnd
{
    Wait,  // return when the child has ended
    Detach // return at once; a background thread reaps the child when it ends
};

// Starts argv[0], looked up on PATH, with `argv` as its arguments and this process's
// environment; its standard input, output and error are /dev/null. `keepFd`, when not -1, stays
// open in the child under the same number (its close-on-exec flag is cleared there only); the
// caller still owns it. Fails with the errno of posix_spawn when the program could not be
// started (ENOENT when PATH has none of that name) and with EINVAL for an empty `argv`. How the
// child ends is not reported.
Status spawnProgram(const std::vector<std::string>& argv, ChildEnd end, int keepFd = -1);

} // namespace vesk
