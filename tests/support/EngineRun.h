#pragma once

// Runs an engine's job on the test's own thread, the way the worker thread would: the
// recording host wired in as the engine's and the FileWorker's host, the compare buffer
// allocated, the run prepared as the front end prepares it.

#include <string>
#include <vector>

namespace vesk {
class CompareEngine;
}

namespace vesk::test {

class FakeHost;

void runJob(CompareEngine& engine, FakeHost& host);

// The log lines after the destination count and before the closing line (English texts).
std::vector<std::string> pairingLines(const std::vector<std::string>& lines);

} // namespace vesk::test
