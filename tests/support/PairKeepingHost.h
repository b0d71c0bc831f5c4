#pragma once

// A recording host that also keeps the engine's pair records themselves, as the desktop
// program's queue does: they point into the engine's lists, so they are valid until the engine
// releases its results.

#include "engine/CompareEngine.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"

#include <deque>
#include <string>

namespace vesk::test {

class PairKeepingHost : public FakeHost
{
public:
    void addSamePair(const PairRecord& pair) override
    {
        FakeHost::addSamePair(pair);
        records.push_back(pair);
    }

    std::deque<PairRecord> records;
};

// Runs a job that deletes nothing between one source and one destination folder, their
// subfolders included.
inline void runListingJob(CompareEngine& engine,
                          PairKeepingHost& host,
                          const std::string& source,
                          const std::string& dest)
{
    engine.job().sourceFolders = {source};
    engine.job().destFolders = {dest};
    engine.job().sameOptions = source == dest;
    engine.job().noDelete = true;
    engine.job().includeSubfolders = {true, true};
    runJob(engine, host);
}

} // namespace vesk::test
