#include "archive/TempFolder.h"

#include "tests/archive/ArchiveTestUtil.h"
#include "tests/support/FakeHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace vesk::test {
namespace {

std::string userFolderName()
{
    return "vesk-" + std::to_string(::geteuid()) + "/";
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST(TempFolderTest, PrivateFolderIsPerUserAndPerProcessAndClosedToOthers)
{
    ScopedTmpdir tmp;
    const std::string folder = tempFolderPath();
    const std::string parent = tmp.path() + userFolderName();
    ASSERT_EQ(folder.rfind(parent + std::to_string(::getpid()) + "-", 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    EXPECT_EQ(modeOf(parent) & 0777, 0700u);
    EXPECT_EQ(tempFolderPath(), folder); // made once
}

TEST(TempFolderTest, ParentOpenToOthersIsClosedFirst)
{
    ScopedTmpdir tmp;
    const std::string parent = tmp.path() + userFolderName();
    ASSERT_EQ(::mkdir(parent.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(parent.c_str(), 0777), 0);
    EXPECT_FALSE(tempFolderPath().empty());
    EXPECT_EQ(modeOf(parent) & 0777, 0700u);
}

TEST(TempFolderTest, WorkFoldersAreMadeInThePrivateFolder)
{
    ScopedTmpdir tmp;
    FakeHost host;
    std::array<std::string, 2> work;
    ASSERT_TRUE(prepareWorkFolders(work, &host));
    const std::string folder = tempFolderPath();
    for (int n = 0; n < 2; ++n) {
        const std::string& w = work[static_cast<size_t>(n)];
        SCOPED_TRACE(w);
        ASSERT_EQ(w.rfind(folder + "vs" + std::to_string(n), 0), 0u);
        EXPECT_EQ(w.substr(w.size() - 5), ".tmp/");
        EXPECT_TRUE(S_ISDIR(modeOf(w)));
    }
    EXPECT_NE(work[0], work[1]);
    EXPECT_TRUE(host.errors.empty());
}

// A parent that is not a real folder of this user is never used: not a symbolic link (which
// could lead anywhere), not a file.
TEST(TempFolderTest, RefusesAParentThatIsNotAFolderOfOurs)
{
    for (const char* kind : {"symlink", "file"}) {
        SCOPED_TRACE(kind);
        ScopedTmpdir tmp;
        const std::string parent = tmp.path() + "vesk-" + std::to_string(::geteuid());
        const std::string elsewhere = tmp.path() + "elsewhere/";
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
        if (std::string(kind) == "symlink") {
            ASSERT_EQ(::symlink(elsewhere.c_str(), parent.c_str()), 0);
        } else {
            std::ofstream(parent) << "x";
        }
        EXPECT_EQ(tempFolderPath(), "");
        EXPECT_FALSE(TempFolder::instance().createFile());

        FakeHost host;
        std::array<std::string, 2> work;
        EXPECT_FALSE(prepareWorkFolders(work, &host));
        EXPECT_EQ(host.errors, std::vector<std::string>{messageText(MessageId::kWorkFolderFailed)});
        EXPECT_EQ(work, (std::array<std::string, 2>{}));
        EXPECT_TRUE(treeOf(elsewhere).empty());
        cleanUpTemporaryFiles(); // touches nothing of it either
        EXPECT_TRUE(treeOf(elsewhere).empty());
        EXPECT_EQ(modeOf(parent) & S_IFMT, std::string(kind) == "symlink" ? S_IFLNK : S_IFREG);
    }
}

TEST(TempFolderTest, CleanUpLeavesNothingOfTheRun)
{
    ScopedTmpdir tmp;
    std::array<std::string, 2> work;
    ASSERT_TRUE(prepareWorkFolders(work, nullptr));
    // Read-only files and a read-only folder inside the work folders.
    std::ofstream(work[0] + "readonly.bin") << "data";
    ASSERT_EQ(::chmod((work[0] + "readonly.bin").c_str(), 0400), 0);
    ASSERT_EQ(::mkdir((work[1] + "sub").c_str(), 0700), 0);
    std::ofstream(work[1] + "sub/inner.bin") << "data";
    ASSERT_EQ(::chmod((work[1] + "sub").c_str(), 0500), 0);
    Result<TempFile> file = TempFolder::instance().createFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name.rfind("vsk", 0), 0u);
    file->fd.reset();
    // A link inside leads out of the folder: the link goes, never what it leads to.
    const std::string outside = tmp.path() + "outside/";
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    std::ofstream(outside + "keep.txt") << "keep";
    ASSERT_EQ(::symlink(outside.c_str(), (work[0] + "link").c_str()), 0);

    cleanUpTemporaryFiles();
    EXPECT_EQ(tmp.contents(),
              (std::vector<std::string>{"outside/", "outside/keep.txt", userFolderName()}));
    // The next run gets a new private folder.
    EXPECT_FALSE(tempFolderPath().empty());
}

// What a process that ended without its clean-up (a crash, a kill) left behind goes with the
// next clean-up; the folders of running processes stay, and so does anything in the parent
// that is not a private folder.
TEST(TempFolderTest, CleanUpRemovesWhatEndedProcessesLeft)
{
    ScopedTmpdir tmp;
    const std::string parent = tmp.path() + userFolderName();
    const std::string ours = tempFolderPath();
    ASSERT_FALSE(ours.empty());
    // Another live process's folder, as far as locks go. Made first: making a folder also
    // removes what ended processes left.
    TempFolder running;
    const std::string live = running.path();
    ASSERT_FALSE(live.empty());

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        TempFolder crashed;
        const bool made = crashed.createFile() && crashed.createWorkFolder(0);
        ::_exit(made ? 0 : 1); // no destructors run, as in a crash
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ofstream(parent + "12345-notdir") << "a file named like a folder";
    ASSERT_EQ(::mkdir((parent + "other").c_str(), 0700), 0);

    const std::string childPrefix = std::to_string(child) + "-";
    auto hasChildFolder = [&] {
        for (const std::string& p : treeOf(parent)) {
            if (p.rfind(childPrefix, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(hasChildFolder());

    cleanUpTemporaryFiles();
    EXPECT_FALSE(hasChildFolder());
    EXPECT_TRUE(S_ISDIR(modeOf(live)));
    EXPECT_TRUE(S_ISREG(modeOf(parent + "12345-notdir")));
    EXPECT_TRUE(S_ISDIR(modeOf(parent + "other")));
}

} // namespace
} // namespace vesk::test
