// The ini codec: decoding a file's bytes in each encoding, parsing the text, writing it back,
// and one value written into it. The input is three short strings (section, key and value of
// the write, as FuzzedDataProvider reads them: each ended by a backslash and one more byte, a
// doubled backslash standing for one), then the file's bytes, then one byte at the very end
// that chooses the encoding.
//
// Properties: decoded text is UTF-8; text written back reads back to the same text; a value
// that writeString accepts reads back as written in memory and, trimmed of blanks as the reading
// rules say, from the written text; an integer that parses prints and parses to itself.

#include "base/Utf8.h"
#include "fuzz/FuzzCheck.h"
#include "settings/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string_view trimmedBlanks(std::string_view text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto encoding = static_cast<vesk::IniEncoding>(input.ConsumeIntegralInRange<int>(0, 2));
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    vesk::Result<std::string> text = vesk::decodeIniText(bytes, encoding);
    VESK_FUZZ_CHECK(text.ok()); // the converters are part of the C library
    if (encoding != vesk::IniEncoding::Utf8) {
        VESK_FUZZ_CHECK(vesk::isValidUtf8(*text));
    }

    vesk::IniFile ini = vesk::IniFile::parse(*text);
    const std::string written = ini.toText();
    VESK_FUZZ_CHECK(vesk::IniFile::parse(written).toText() == written);

    for (const std::string& name : ini.readSections()) {
        for (const auto& [k, v] : ini.readSectionValues(name)) {
            VESK_FUZZ_CHECK(ini.readString(name, k, "") == v);
            int number = 0;
            if (vesk::parseIniInteger(v, number)) {
                int again = 0;
                VESK_FUZZ_CHECK(vesk::parseIniInteger(std::to_string(number), again));
                VESK_FUZZ_CHECK(again == number);
                VESK_FUZZ_CHECK(ini.readInteger(name, k, 0) == number);
            }
        }
    }

    if (ini.writeString(section, key, value)) {
        VESK_FUZZ_CHECK(ini.readString(section, key, "") == value);
        const vesk::IniFile reread = vesk::IniFile::parse(ini.toText());
        VESK_FUZZ_CHECK(reread.valueExists(section, key));
        VESK_FUZZ_CHECK(reread.readString(section, key, "") == trimmedBlanks(value));
    }
    return 0;
}
