// The decoding of member names read from archives: the first byte of the input chooses the
// archive kind, the rest is the name as the archive stores it.

#include "archive/MemberNames.h"
#include "base/Charset.h"
#include "base/Utf8.h"
#include "fuzz/FuzzCheck.h"
#include "model/FileEntry.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int kind = data[0] % vesk::kArchiveKindCount;
    const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string path = vesk::memberPathFromArchive(kind, raw);
    VESK_FUZZ_CHECK(path.find('\\') == std::string::npos);
    if (vesk::isValidUtf8(raw)) {
        // Valid UTF-8 is never decoded: only its separators change.
        std::string expected(raw);
        std::replace(expected.begin(), expected.end(), '\\', '/');
        VESK_FUZZ_CHECK(path == expected);
    }

    if (const vesk::Result<std::string> decoded =
            vesk::convertToUtf8(raw, vesk::Charset::Cp932, vesk::OnBadByte::Fail)) {
        VESK_FUZZ_CHECK(vesk::isValidUtf8(*decoded));
    }
    return 0;
}
