// What the search cannot take is reported, never dropped in silence: a folder of a side's list
// that does not exist (a disk not mounted) is logged and skipped while the run goes on with the
// others; a side none of whose folders can be read ends the run before anything is compared or
// deleted; a path too long for the system's calls is logged.

#include "engine/CompareEngine.h"
#include "model/IVeskHost.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

class ScanReportsTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentLanguage(Language::English); }

    void run() { test::runJob(engine, host); }

    bool logged(const std::string& line) const
    {
        return std::find(host.lines.begin(), host.lines.end(), line) != host.lines.end();
    }
    bool loggedStartingWith(const std::string& prefix) const
    {
        return std::any_of(host.lines.begin(), host.lines.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        });
    }
    std::string skipped(const std::string& folder) const
    {
        return programTextOf(ProgramText::FolderSkipped, folder, std::strerror(ENOENT));
    }

    TempTree tree;
    CompareEngine engine;
    FakeHost host;
};

TEST_F(ScanReportsTest, MissingListFolderIsLoggedAndTheOthersAreSearched)
{
    tree.file("one/a", "alpha")
        .file("two/b", "bravo!")
        .file("dst/x", "alpha")
        .file("dst/y", "bravo!");
    const std::string unmounted = tree.path("media/stick") + "/";
    engine.job().sourceFolders = {tree.dir("one"), unmounted, tree.dir("two")};
    engine.job().destFolders = {tree.dir("dst"), unmounted};

    run();

    EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), skipped(unmounted)), 2);
    EXPECT_TRUE(logged(messageText(MessageId::kFoundSource, "2")));
    EXPECT_TRUE(logged(messageText(MessageId::kFoundDest, "2")));
    EXPECT_EQ(host.pairs.size(), 2u);
    EXPECT_EQ(engine.phase(), kPhaseFinished);
}

// A side none of whose folders can be read: the run ends after the search of that side,
// nothing is paired and the destination's empty folders are not offered for removal.
TEST_F(ScanReportsTest, SideWithoutAnyReadableFolderEndsTheRun)
{
    struct Case
    {
        const char* name;
        bool sourceMissing;
        bool sameOptions;
        ProgramText expected;
    };
    const Case cases[] = {
        {"source", true, false, ProgramText::NoSourceFolderReadable},
        {"one set of folders", true, true, ProgramText::NoSourceFolderReadable},
        {"destination", false, false, ProgramText::NoDestFolderReadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree local;
        local.file("src/a", "alpha").file("dst/x", "alpha").mkdir("dst/empty");
        const std::string gone = local.path("gone") + "/";
        CompareEngine runEngine;
        FakeHost runHost;
        runHost.answers = {Answer::Yes};
        CompareJob& job = runEngine.job();
        job.sameOptions = c.sameOptions;
        job.deleteEmptyFolders = true;
        job.includeSubfolders = {true, true};
        job.sourceFolders = {c.sourceMissing ? gone : local.dir("src")};
        job.destFolders = c.sameOptions
                              ? job.sourceFolders
                              : std::vector<std::string>{c.sourceMissing ? local.dir("dst") : gone};

        test::runJob(runEngine, runHost);

        const std::vector<std::string>& lines = runHost.lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), programTextOf(c.expected)), lines.end());
        EXPECT_EQ(std::count_if(lines.begin(),
                                lines.end(),
                                [](const std::string& l) { return l.rfind("Found ", 0) == 0; }),
                  c.sourceMissing ? 0 : 1);
        EXPECT_TRUE(runHost.pairs.empty());
        EXPECT_TRUE(runHost.questions.empty());
        EXPECT_EQ(runEngine.phase(), kPhaseFinished);
        EXPECT_TRUE(lines.back().rfind("Elapsed time: ", 0) == 0);
    }
}

// Folders below `parent` made one component at a time through descriptors, so the path may
// grow past what a single call accepts; removed the same way.
class DeepFolders
{
public:
    explicit DeepFolders(const std::string& root)
        : m_path(root.substr(0, root.size() - 1))
    {
        m_fds.push_back(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ~DeepFolders()
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            ::unlinkat(it->first, it->second.name.c_str(), it->second.dir ? AT_REMOVEDIR : 0);
        }
        for (int fd : m_fds) {
            ::close(fd);
        }
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    // Enters a new folder of that name.
    void enter(const std::string& name)
    {
        EXPECT_EQ(::mkdirat(m_fds.back(), name.c_str(), 0700), 0) << std::strerror(errno);
        m_made.push_back({m_fds.back(), {name, true}});
        m_fds.push_back(::openat(m_fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        m_path += "/" + name;
    }
    // A file in the current folder.
    void file(const std::string& name, const std::string& contents)
    {
        const int fd = ::openat(m_fds.back(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::write(fd, contents.data(), contents.size()),
                  static_cast<ssize_t>(contents.size()));
        ::close(fd);
        m_made.push_back({m_fds.back(), {name, false}});
    }
    // The current folder's path, without a trailing "/".
    const std::string& path() const { return m_path; }

private:
    struct Made
    {
        std::string name;
        bool dir;
    };
    std::string m_path;
    std::vector<int> m_fds;
    std::vector<std::pair<int, Made>> m_made;
};

TEST_F(ScanReportsTest, PathsTooLongForTheSystemAreReported)
{
    DeepFolders deep(tree.dir("deep"));
    // Down to a folder whose path is 3880 bytes long.
    constexpr size_t kFolderLength = 3880;
    while (deep.path().size() + 1 + 200 < kFolderLength - 30) {
        deep.enter(std::string(200, 'd'));
    }
    deep.enter(std::string(kFolderLength - deep.path().size() - 1, 'e'));
    ASSERT_EQ(deep.path().size(), kFolderLength);
    // The longest path the system takes, one a byte longer, and a folder one a byte longer.
    const size_t fits = PATH_MAX - 1 - kFolderLength - 1;
    deep.file(std::string(fits, 'a'), "x");
    deep.file(std::string(fits + 1, 'b'), "x");
    deep.enter(std::string(fits + 1, 'c'));
    deep.file("inside", "x");
    const std::string base = deep.path().substr(0, kFolderLength) + "/";
    engine.job().sourceFolders = {tree.dir("deep")};
    engine.job().destFolders = {tree.dir("dst")};
    engine.job().includeSubfolders = {true, true};

    run();

    EXPECT_TRUE(logged(messageText(MessageId::kFoundSource, "1")));
    EXPECT_TRUE(
        logged(programTextOf(ProgramText::LeftOutPathTooLong, base + std::string(fits + 1, 'b'))));
    EXPECT_TRUE(
        logged(programTextOf(ProgramText::LeftOutPathTooLong, base + std::string(fits + 1, 'c'))));
    EXPECT_FALSE(loggedStartingWith("Failed to read"));
}

} // namespace
} // namespace vesk
