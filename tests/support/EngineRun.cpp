/*
 * Test helpers that drive a CompareEngine job synchronously through a FakeHost, then cut the
 * pairing section out of the log lines that host recorded.
 */
#include "tests/support/EngineRun.h"

#include "engine/CompareEngine.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

namespace vesk::test {

void runJob(CompareEngine& engine, FakeHost& host)
{
    host.engine = &engine;
    engine.setHost(&host);
    engine.worker().setHost(&host);
    // Without the buffer the job cannot compare, so the test is marked failed and the run is
    // skipped.
    if (!engine.allocateCompareBuffer(CompareEngine::kCompareBufferSize)) {
        ADD_FAILURE() << "no compare buffer";
        return;
    }
    engine.prepareStart();
    engine.runJob();
}

std::vector<std::string> pairingLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind("Found ", 0) == 0 && line.find("destination") != std::string::npos) {
            inside = true;
            continue;
        }
        // Reading stops at the first closing line after the marker. If none follows, every line to
        // the end is returned; closing lines before the marker are ignored.
        if (inside && (line.rfind("Finished (", 0) == 0 || line.rfind("Stopped (", 0) == 0)) {
            break;
        }
        if (inside) {
            out.push_back(line);
        }
    }
    return out;
}

} // namespace vesk::test
