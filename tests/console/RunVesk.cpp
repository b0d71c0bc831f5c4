#include "tests/console/RunVesk.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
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

} // namespace

VeskResult runVesk(const VeskRun& run)
{
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    int errRead = -1;
    int errWrite = -1;
    if (run.StderrOnTerminal) {
        errRead = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (errRead < 0 || ::grantpt(errRead) != 0 || ::unlockpt(errRead) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        errWrite = ::open(::ptsname(errRead), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
        if (::pipe2(errPipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        errRead = errPipe[0];
        errWrite = errPipe[1];
    }

    std::vector<std::string> args{VESK_PROGRAM};
    args.insert(args.end(), run.Args.begin(), run.Args.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(run.Env);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : run.PendingSignals) {
        sigaddset(&mask, sig);
    }
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // Only async-signal-safe calls between fork and exec.
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGINT, SIGTERM, SIGPIPE}) {
            ::sigaction(sig, &dfl, nullptr);
        }
        if (::dup2(devNull, 0) < 0 || ::dup2(outPipe[1], 1) < 0 || ::dup2(errWrite, 2) < 0
            || (!run.Cwd.empty() && ::chdir(run.Cwd.c_str()) != 0)
            || ::sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) {
            ::_exit(127);
        }
        for (int sig : run.PendingSignals) {
            ::kill(::getpid(), sig);
        }
        ::execve(VESK_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(devNull);
    ::close(outPipe[1]);
    // The parent keeps its side of a terminal open: a terminal whose last writer closed may drop
    // what is still on its way to the reader.
    if (!run.StderrOnTerminal) {
        ::close(errWrite);
    }
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errRead);
        throw std::runtime_error("fork failed");
    }

    VeskResult result;
    bool outOpen = true;
    bool errOpen = true;
    // On a terminal, reading stops when standard output closes (the child has ended); the end
    // of standard error is then marked by a line the parent writes after the child's output.
    while (outOpen || (errOpen && !run.StderrOnTerminal)) {
        pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                         {errOpen ? errRead : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            appendAvailable(outPipe[0], result.Out, outOpen);
        }
        if (fds[1].revents != 0) {
            appendAvailable(errRead, result.Err, errOpen);
        }
    }
    ::close(outPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (run.StderrOnTerminal) {
        const std::string endMark = "<<end of vesk output>>";
        if (::write(errWrite, endMark.data(), endMark.size())
            != static_cast<ssize_t>(endMark.size())) {
            throw std::runtime_error("cannot write to the terminal");
        }
        while (errOpen && result.Err.find(endMark) == std::string::npos) {
            appendAvailable(errRead, result.Err, errOpen);
        }
        if (const size_t mark = result.Err.find(endMark); mark != std::string::npos) {
            result.Err.erase(mark);
        }
        ::close(errWrite);
    }
    ::close(errRead);
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.TermSignal = WTERMSIG(status);
    }
    return result;
}

VeskResult runVesk(const std::vector<std::string>& args)
{
    VeskRun run;
    run.Args = args;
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
