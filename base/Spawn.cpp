/*
 * Starts a program through posix_spawnp with its arguments as a vector and its three standard
 * streams opened on /dev/null, optionally keeping one inherited descriptor. It then either waits
 * for the child or hands the wait to a detached thread, so the finished child is reaped either
 * way.
 */
#include "base/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace vesk {

namespace {

void waitFor(pid_t pid)
{
    int status = 0;
    // Retries while a signal interrupts the wait; any other failure ends the loop, and the exit
    // status is not used.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

Status spawnProgram(const std::vector<std::string>& argv, ChildEnd end, int keepFd)
{
    if (argv.empty()) {
        return Error{EINVAL, "no program to start"};
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
        return Error{rc, argv[0]};
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (keepFd >= 0) {
        // Duplicating a descriptor onto itself clears its close-on-exec flag in the child.
        posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
    }
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, so rc itself becomes the
    // Error code.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return Error{rc, argv[0]};
    }
    if (end == ChildEnd::Wait) {
        waitFor(pid);
    } else {
        std::thread([pid] { waitFor(pid); }).detach();
    }
    return Success{};
}

} // namespace vesk
