// The listing of one archive through libarchive, as the scanner lists an archive: the first
// byte of the input chooses the kind (lzh, zip, rar, cab, tar, 7z), the rest is the archive
// file. A listing must only ever deliver regular files with a safe path, each path once.

#include "archive/LibarchiveBackend.h"
#include "base/Paths.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFile.h"
#include "model/FileEntry.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

// Far more than any input of the fuzzer's sizes can list; a bound in case one loops.
constexpr int kMaxItems = 1000000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int kind = data[0] % vesk::kArchiveKindCount;
    const std::string& path = vesk::fuzz::writeScratchFile(
        "archive", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    // A new backend for every input: its caches are kept by archive path, which never changes.
    vesk::LibarchiveBackend backend;
    VESK_FUZZ_CHECK(
        backend.load()); // libarchive must be installed for this target to mean anything
    if (!backend.openArchive(kind, path)) {
        return 0;
    }
    std::set<std::string> seen;
    vesk::ArchiveItem item;
    bool more = backend.firstItem(item);
    for (int count = 0; more; ++count) {
        VESK_FUZZ_CHECK(count < kMaxItems);
        VESK_FUZZ_CHECK(vesk::isSafeMemberPath(item.path));
        VESK_FUZZ_CHECK(seen.insert(item.path).second);
        VESK_FUZZ_CHECK(!item.crcValid || item.crc != 0);
        more = backend.nextItem(item);
    }
    (void)backend.listingComplete();
    backend.closeArchive();
    return 0;
}
