// Mask lists: a typed list normalized, then matched against a file name. The input is the typed
// list (as FuzzedDataProvider reads a string: ended by a backslash and one more byte, a doubled
// backslash standing for one), then the name.

#include "base/Ascii.h"
#include "fuzz/FuzzCheck.h"
#include "model/Mask.h"
#include "settings/Normalize.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string typed = input.ConsumeRandomLengthString(512);
    const std::string name = input.ConsumeRemainingBytesAsString();

    // The normalized form the matcher relies on.
    const std::string masks = vesk::normalize(typed);
    VESK_FUZZ_CHECK(!masks.empty() && masks.back() == ';' && masks.front() != ';');
    VESK_FUZZ_CHECK(masks.find(";;") == std::string::npos);
    VESK_FUZZ_CHECK(masks.find("**") == std::string::npos);
    VESK_FUZZ_CHECK(masks.find("*?") == std::string::npos);
    for (const char c : masks) {
        VESK_FUZZ_CHECK(c < 'a' || c > 'z');
    }
    VESK_FUZZ_CHECK(vesk::normalize(masks) == masks);

    (void)vesk::matchMaskList(masks, name);
    VESK_FUZZ_CHECK(vesk::matchMaskList("*;", name));

    // wildcard() takes any pattern: the typed text as one, and a literal pattern matches itself.
    const std::string upperName = vesk::asciiUppered(name);
    (void)vesk::wildcard(vesk::asciiUppered(typed), upperName);
    VESK_FUZZ_CHECK(vesk::wildcard("*", upperName));
    if (upperName.find_first_of("*?") == std::string::npos) {
        VESK_FUZZ_CHECK(vesk::wildcard(upperName, upperName));
    }
    return 0;
}
