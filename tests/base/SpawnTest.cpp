#include "base/Spawn.h"

#include "base/UniqueFd.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// Whether the process still exists, a zombie not yet reaped included.
bool processExists(const std::string& pid)
{
    struct stat st
    {
    };
    return ::stat(("/proc/" + pid).c_str(), &st) == 0;
}

// The text of `path` once it ends in a line break (written by a child running on its own).
std::string awaitLine(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    while ((text = readFile(path)).empty() || text.back() != '\n') {
        if (std::chrono::steady_clock::now() > deadline) {
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return text;
}

// The child gets the arguments as they are (no shell reads them), this process's environment
// and /dev/null as its standard streams; Wait returns once it has ended and been reaped.
TEST(SpawnTest, WaitRunsTheProgramToItsEnd)
{
    TempTree tree;
    const std::string out = tree.path("out.txt");
    ASSERT_EQ(::setenv("VESK_SPAWN_TEST", "from the parent", 1), 0);
    // The streams are looked at before any redirection of the script's own.
    const std::string script =
        "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
        "printf '%s\\n' \"$@\" \"$VESK_SPAWN_TEST\" \"$streams\" $$ > \"$0\"";
    const Status started =
        spawnProgram({"sh", "-c", script, out, "a b", "$(touch pwned)", ";"}, ChildEnd::Wait);
    ::unsetenv("VESK_SPAWN_TEST");
    ASSERT_TRUE(started.ok()) << started.error().message();

    const std::string text = readFile(out);
    const std::string expected = "a b\n$(touch pwned)\n;\nfrom the parent\n"
                                 "/dev/null\n/dev/null\n/dev/null\n";
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    const std::string pid = text.substr(expected.size(), text.size() - expected.size() - 1);
    EXPECT_FALSE(processExists(pid)) << "child " << pid << " not reaped";
    EXPECT_FALSE(std::filesystem::exists(tree.path("pwned")));
}

// Detach returns while the child still runs (here: waits on a pipe only the test can fill), and
// the child is reaped once it ends. The kept descriptor is the child's way to the pipe.
TEST(SpawnTest, DetachReturnsAtOnceAndReapsTheChildLater)
{
    TempTree tree;
    const std::string out = tree.path("out.txt");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const std::string fd = std::to_string(readEnd.get());
    const std::string script = "read word <&" + fd + "; echo \"$word $$\" > \"$0\"";

    ASSERT_TRUE(spawnProgram({"sh", "-c", script, out}, ChildEnd::Detach, readEnd.get()).ok());
    EXPECT_EQ(readFile(out), "");
    ASSERT_EQ(::write(writeEnd.get(), "go\n", 3), 3);
    writeEnd.reset();

    const std::string text = awaitLine(out);
    ASSERT_EQ(text.rfind("go ", 0), 0u) << text;
    const std::string pid = text.substr(3, text.size() - 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (processExists(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(processExists(pid)) << "child " << pid << " not reaped";
}

// A descriptor not kept stays closed in the child.
TEST(SpawnTest, OtherDescriptorsStayClosed)
{
    TempTree tree;
    const std::string out = tree.path("out.txt");
    UniqueFd file(::open(tree.path("in.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    const std::string script = "if [ -e /proc/$$/fd/" + std::to_string(file.get())
                               + " ]; then echo open; "
                                 "else echo closed; fi > \"$0\"";
    ASSERT_TRUE(spawnProgram({"sh", "-c", script, out}, ChildEnd::Wait).ok());
    EXPECT_EQ(readFile(out), "closed\n");
    ASSERT_TRUE(spawnProgram({"sh", "-c", script, out}, ChildEnd::Wait, file.get()).ok());
    EXPECT_EQ(readFile(out), "open\n");
}

TEST(SpawnTest, FailsWhenNothingCanBeStarted)
{
    const Status missing = spawnProgram({"vesk-no-such-program-here"}, ChildEnd::Wait);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    const Status empty = spawnProgram({}, ChildEnd::Detach);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, EINVAL);
}

} // namespace
} // namespace vesk
