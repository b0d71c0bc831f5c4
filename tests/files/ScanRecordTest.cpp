#include "files/ScanRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

ScanRecord::ArchiveListing listing(uint64_t inode, bool complete, bool everyFileTaken)
{
    ScanRecord::ArchiveListing l;
    l.device = 7;
    l.inode = inode;
    l.size = 100;
    l.mtimeSeconds = 1700000000;
    l.changed = 42;
    l.complete = complete;
    l.everyFileTaken = everyFileTaken;
    return l;
}

// An archive listed twice (overlapping roots, both sides) may be deleted as a whole only when
// both listings allow it and both read the same file.
TEST(ScanRecordTest, AnArchiveListedTwiceKeepsTheMoreDoubtfulListing)
{
    struct Case
    {
        const char* name;
        std::vector<ScanRecord::ArchiveListing> listings;
        bool complete;
        bool whollyListed;
    };
    const std::vector<Case> cases = {
        {"listed once", {listing(1, true, true)}, true, true},
        {"twice alike", {listing(1, true, true), listing(1, true, true)}, true, true},
        {"then incomplete", {listing(1, true, true), listing(1, false, true)}, false, false},
        {"first incomplete", {listing(1, false, true), listing(1, true, true)}, false, false},
        {"then a file left out", {listing(1, true, true), listing(1, true, false)}, true, false},
        {"another file between", {listing(1, true, true), listing(2, true, true)}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRecord record;
        for (const ScanRecord::ArchiveListing& l : c.listings) {
            record.addArchiveListing("/a.zip", l);
        }
        EXPECT_EQ(record.archiveListingComplete("/a.zip"), c.complete);
        EXPECT_EQ(record.archiveWhollyListed("/a.zip"), c.whollyListed);
        EXPECT_FALSE(record.archiveWhollyListed("/other.zip"));
        record.forgetArchiveListings();
        EXPECT_EQ(record.archiveListing("/a.zip"), nullptr);
    }
}

// A status-change time other than the scanned one is accepted only when the run's own
// deletion of another name of that very file left it.
TEST(ScanRecordTest, OnlyTheRunsOwnChangeExcusesANewStatusChangeTime)
{
    ScanRecord record;
    const IdentityKey file{7, 1};
    EXPECT_TRUE(record.changedAsScanned(file, 42, 42));
    EXPECT_FALSE(record.changedAsScanned(file, 42, 50));
    record.noteOwnChange(file, 50);
    EXPECT_TRUE(record.changedAsScanned(file, 42, 50));
    EXPECT_FALSE(record.changedAsScanned(file, 42, 51));
    EXPECT_FALSE(record.changedAsScanned(IdentityKey{7, 2}, 42, 50));
}

} // namespace
} // namespace vesk
