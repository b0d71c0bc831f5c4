#include "tests/console/RunVesk.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vesk::test {

namespace {

std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        env.push_back(change);
    }
    return env;
}

void appendAvailable(int fd, std::string& out, bool& open)
{
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        out.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false; // end of a pipe; EIO on a terminal whose other side closed
    }
}

// A pseudo-terminal (`onTerminal`) or a pipe for one of the child's outputs: the parent's end in
// `readEnd`, the child's in `writeEnd`.
void openOutput(bool onTerminal, bool raw, int& readEnd, int& writeEnd)
{
    if (!onTerminal) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        readEnd = fds[0];
        writeEnd = fds[1];
        return;
    }
    readEnd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (readEnd < 0 || ::grantpt(readEnd) != 0 || ::unlockpt(readEnd) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    writeEnd = ::open(::ptsname(readEnd), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (writeEnd < 0) {
        throw std::runtime_error("cannot open the pseudo-terminal");
    }
    if (raw) {
        termios mode = {};
        if (::tcgetattr(writeEnd, &mode) != 0) {
            throw std::runtime_error("cannot read the terminal's mode");
        }
        ::cfmakeraw(&mode);
        if (::tcsetattr(writeEnd, TCSANOW, &mode) != 0) {
            throw std::runtime_error("cannot set the terminal's mode");
        }
    }
}

// Reads a terminal's output until the end mark the parent writes after the child has ended.
void drainTerminal(int readEnd, int writeEnd, std::string& out, bool& open)
{
    const std::string endMark = "<<end of vesk output>>";
    if (::write(writeEnd, endMark.data(), endMark.size()) != static_cast<ssize_t>(endMark.size())) {
        throw std::runtime_error("cannot write to the terminal");
    }
    while (open && out.find(endMark) == std::string::npos) {
        appendAvailable(readEnd, out, open);
    }
    if (const size_t mark = out.find(endMark); mark != std::string::npos) {
        out.erase(mark);
    }
}

} // namespace

VeskResult runVesk(const VeskRun& run)
{
    int outRead = -1;
    int outWrite = -1;
    openOutput(run.stdoutOnTerminal, true, outRead, outWrite);
    int errRead = -1;
    int errWrite = -1;
    openOutput(run.stderrOnTerminal, false, errRead, errWrite);

    std::vector<std::string> args{VESK_PROGRAM};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(run.env);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : run.pendingSignals) {
        sigaddset(&mask, sig);
    }
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int inputMaster = -1;
    if (run.stdinOnTerminal) {
        // The answers are typed before the program starts; the terminal holds them line by
        // line until they are read.
        inputMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (inputMaster < 0 || ::grantpt(inputMaster) != 0 || ::unlockpt(inputMaster) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        ::close(devNull);
        devNull = ::open(::ptsname(inputMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (::write(inputMaster, run.terminalInput.data(), run.terminalInput.size())
            != static_cast<ssize_t>(run.terminalInput.size())) {
            throw std::runtime_error("cannot type on the terminal");
        }
    }

    // Only async-signal-safe calls between fork and exec.
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGINT, SIGTERM, SIGPIPE}) {
            ::sigaction(sig, &dfl, nullptr);
        }
        if (::dup2(devNull, 0) < 0 || ::dup2(outWrite, 1) < 0 || ::dup2(errWrite, 2) < 0
            || (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0)
            || ::sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) {
            ::_exit(127);
        }
        for (int sig : run.pendingSignals) {
            ::kill(::getpid(), sig);
        }
        ::execve(VESK_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(devNull);
    // The parent keeps its side of a terminal open: a terminal whose last writer closed may drop
    // what is still on its way to the reader.
    if (!run.stdoutOnTerminal) {
        ::close(outWrite);
    }
    if (!run.stderrOnTerminal) {
        ::close(errWrite);
    }
    if (pid < 0) {
        ::close(outRead);
        ::close(errRead);
        throw std::runtime_error("fork failed");
    }

    VeskResult result;
    bool outOpen = true;
    bool errOpen = true;
    int status = 0;
    bool ended = false;
    // A pipe ends when the child has ended. With only terminals left, the child is checked on
    // between waits; the end of each terminal's output is then marked by a line the parent
    // writes after the child's output.
    for (;;) {
        const bool pipesOpen =
            (outOpen && !run.stdoutOnTerminal) || (errOpen && !run.stderrOnTerminal);
        if (!pipesOpen) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (ended) {
                break;
            }
        }
        pollfd fds[2] = {{outOpen ? outRead : -1, POLLIN, 0}, {errOpen ? errRead : -1, POLLIN, 0}};
        if (::poll(fds, 2, pipesOpen ? -1 : 20) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            appendAvailable(outRead, result.out, outOpen);
        }
        if (fds[1].revents != 0) {
            appendAvailable(errRead, result.err, errOpen);
        }
    }
    if (inputMaster >= 0) {
        ::close(inputMaster);
    }
    while (!ended && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (run.stdoutOnTerminal) {
        drainTerminal(outRead, outWrite, result.out, outOpen);
        ::close(outWrite);
    }
    if (run.stderrOnTerminal) {
        drainTerminal(errRead, errWrite, result.err, errOpen);
        ::close(errWrite);
    }
    ::close(outRead);
    ::close(errRead);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.termSignal = WTERMSIG(status);
    }
    return result;
}

VeskResult runVesk(const std::vector<std::string>& args)
{
    VeskRun run;
    run.args = args;
    return runVesk(run);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace vesk::test
