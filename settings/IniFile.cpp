/*
 * Reads, edits and writes INI text while keeping every line it does not change exactly as it was.
 * Loading picks the encoding from a byte-order mark, decodes to UTF-8, and `parse` splits the text
 * into a preamble and sections; each key line keeps its raw text plus the offsets of its key and
 * value inside it. Runs of lines without a key are joined into one keyless line. Lookups ignore
 * ASCII case: the first matching section and the first matching key win. A section's key index is
 * built on the first lookup and then kept in step by `keyLineAdded` and `keyLinesRemoved`, and
 * `save` writes every line back with CR LF.
 */
#include "settings/IniFile.h"

#include "base/Ascii.h"
#include "base/Charset.h"
#include "base/FileIo.h"
#include "base/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <unordered_set>

namespace vesk {

namespace {

// `decodeIniText` strips these marks, and `save` always writes the UTF-8 one.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
bool isBlank(char c)
{
    // Spaces and all control bytes, tab and CR included, count as blank. The unsigned cast keeps
    // UTF-8 bytes (0x80 and up) from being trimmed.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view trimmed(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// `writeString` uses this to refuse names that `parse` would trim to something else on the next
// load.
bool isTrimmed(std::string_view text)
{
    return trimmed(text).size() == text.size();
}

// Walks the lines of a text, split at CR LF, a lone CR or a lone LF. A final line break ends the
// last line; it does not start another.
class LineReader
{
public:
    explicit LineReader(std::string_view text)
        : m_text(text)
    {}

    // Returns false once the text is used up. For example, "a\r\r\nb" yields "a", "", "b": the
    // first CR is a break on its own, and the following CR LF is one break.
    bool next(std::string_view& line)
    {
        if (m_pos >= m_text.size()) {
            return false;
        }
        const size_t end = m_text.find_first_of("\r\n", m_pos);
        if (end == std::string_view::npos) {
            line = m_text.substr(m_pos);
            m_pos = m_text.size();
            return true;
        }
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        if (m_text[end] == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n') {
            ++m_pos;
        }
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

// Accepts an optional sign, then decimal digits, or hex after "0x" or "$". Hex takes up to 32 bits
// and wraps into an int, so "0xFFFFFFFF" gives -1. Decimal must fit in an int: "-2147483648"
// passes, "2147483648" fails.
bool parseIniInteger(std::string_view text, int& result)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    // The size checks keep a bare "0x" or "$" from counting as a hex prefix. The text then fails
    // on 'x' or '$'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checking after every digit keeps `value` below 2^36, so the uint64 itself can never
        // overflow.
        if (value > 0xFFFFFFFFULL) {
            return false;
        }
    }
    if (hex) {
        uint32_t bits = static_cast<uint32_t>(value);
        if (negative) {
            // Negation is done in two's complement. For example, "-0x80000000" gives bits
            // 0x80000000, which is INT_MIN.
            bits = 0U - bits;
        }
        result = static_cast<int32_t>(bits);
        return true;
    }
    // The negative limit is one larger, so that INT_MIN can be written in decimal.
    if (negative ? value > 2147483648ULL : value > 2147483647ULL) {
        return false;
    }
    // Negating in int64 avoids overflow when `value` is 2147483648.
    result = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
    return true;
}

namespace {

// True when the last of the CR LF separated lines in `text` is blank.
bool endsWithBlankLine(std::string_view text)
{
    // Applied to a merged keyless line, whose text joins raw lines with CR LF. A text with no
    // break is judged as a whole.
    const size_t lastBreak = text.rfind("\r\n");
    return trimmed(lastBreak == std::string_view::npos ? text : text.substr(lastBreak + 2)).empty();
}

uint32_t offsetIn(std::string_view whole, std::string_view part)
{
    // `part` must be a view into `whole`. `parse` only passes trimmed subviews of the raw line, so
    // the offset always fits.
    return static_cast<uint32_t>(part.data() - whole.data());
}

} // namespace

// A path that does not exist counts as UTF-8. A file with no recognised mark, or one that cannot
// be opened, read or is not a regular file, counts as CP932.
IniEncoding iniEncodingOf(const std::string& path)
{
    struct stat st
    {
    };
    // Only a missing file or folder ends here. Other stat errors go on to the open, which usually
    // fails, and the result is then CP932.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return IniEncoding::Utf8;
    }
    unsigned char head[3] = {};
    ssize_t got = 0;
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG check then rejects.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        size_t used = 0;
        // Retries after EINTR and short reads until three bytes are in or the file ends. A later
        // error keeps the bytes already read.
        while (used < sizeof head) {
            got = ::read(fd.get(), head + used, sizeof head - used);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            used += static_cast<size_t>(got);
        }
        got = static_cast<ssize_t>(used);
    }
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        return IniEncoding::Utf8;
    }
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        return IniEncoding::Utf16Le;
    }
    return IniEncoding::Cp932;
}

// UTF-8 bytes are passed on unchanged once the mark is removed. The other encodings are converted,
// with bad bytes replaced.
Result<std::string> decodeIniText(std::string_view bytes, IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf8:
        if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
            bytes.remove_prefix(kUtf8Bom.size());
        }
        return std::string(bytes);
    case IniEncoding::Utf16Le:
        if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) {
            bytes.remove_prefix(kUtf16LeBom.size());
        }
        return convertToUtf8(bytes, Charset::Utf16Le, OnBadByte::Replace);
    case IniEncoding::Cp932:
        return convertToUtf8(bytes, Charset::Cp932, OnBadByte::Replace);
    }
    // Reached only for a value outside the three enumerators.
    return Error{EINVAL, "unknown encoding"};
}

Result<IniFile> IniFile::load(const std::string& path, IniEncoding encoding)
{
    // `kMaxIniFileSize` bounds the read.
    Result<std::string> bytes = readWholeFile(path, kMaxIniFileSize);
    if (!bytes) {
        // A missing file or folder loads as an empty file, so reads return their defaults and a
        // later save creates the file.
        if (bytes.error().code == ENOENT || bytes.error().code == ENOTDIR) {
            return IniFile{};
        }
        return bytes.error();
    }
    Result<std::string> text = decodeIniText(*bytes, encoding);
    if (!text) {
        // Puts the path in front of the converter's message so the caller knows which file failed.
        return Error{text.error().code, path + " (" + text.error().context + ")"};
    }
    return parse(*text);
}

Result<IniFile> IniFile::load(const std::string& path)
{
    return load(path, iniEncodingOf(path));
}

// Builds "key=value" with no spacing. For example, "Width" and "800" give "Width=800", with
// keyLength 5, valueBegin 6 and valueLength 3.
IniFile::Line IniFile::Line::keyLine(std::string_view key, std::string_view value)
{
    Line line;
    line.text.reserve(key.size() + 1 + value.size());
    line.text.append(key);
    line.text += '=';
    line.text.append(value);
    line.keyLength = static_cast<uint32_t>(key.size());
    line.valueBegin = line.keyLength + 1;
    line.valueLength = static_cast<uint32_t>(value.size());
    return line;
}

// Lines before the first header stay in the preamble and never become keys. The line is split at
// the first '=', so "a=b=c" gives key "a" and value "b=c". Blank lines, ';' comments, lines with
// an empty key and lines without '=' are keyless.
IniFile IniFile::parse(std::string_view text)
{
    // Lines longer than the offsets can address are left as lines without a key.
    constexpr size_t kMaxKeyLineLength = UINT32_MAX;
    IniFile ini;
    Section* current = nullptr;
    LineReader reader(text);
    std::string_view raw;
    while (reader.next(raw)) {
        const std::string_view line = trimmed(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            Section& section = ini.m_sections.emplace_back();
            // The name is stored trimmed, while `header` keeps the raw line, so indentation and
            // spacing survive a save.
            section.name = std::string(trimmed(line.substr(1, line.size() - 2)));
            section.header = std::string(raw);
            current = &section;
            continue;
        }
        std::vector<Line>& lines = current != nullptr ? current->lines : ini.m_preamble;
        if (current != nullptr && !line.empty() && line.front() != ';'
            && raw.size() <= kMaxKeyLineLength) {
            const size_t equals = line.find('=');
            if (equals != std::string_view::npos) {
                const std::string_view key = trimmed(line.substr(0, equals));
                if (!key.empty()) {
                    const std::string_view value = trimmed(line.substr(equals + 1));
                    Line entry;
                    entry.text = std::string(raw);
                    entry.keyBegin = offsetIn(raw, key);
                    entry.keyLength = static_cast<uint32_t>(key.size());
                    entry.valueBegin = offsetIn(raw, value);
                    entry.valueLength = static_cast<uint32_t>(value.size());
                    lines.push_back(std::move(entry));
                    continue;
                }
            }
        }
        // Consecutive keyless lines become one Line joined by CR LF. Only key lines stay separate
        // entries for the index.
        if (!lines.empty() && !lines.back().hasKey()) {
            lines.back().text += "\r\n";
            lines.back().text += raw;
        } else {
            lines.push_back(Line{std::string(raw)});
        }
    }
    return ini;
}

std::string IniFile::toText() const
{
    // Every line, the last included, ends in CR LF, so LF-only or CR-only input is saved with CR
    // LF.
    std::string text;
    auto add = [&text](const std::string& line) {
        text += line;
        text += "\r\n";
    };
    for (const Line& line : m_preamble) {
        add(line.text);
    }
    for (const Section& section : m_sections) {
        add(section.header);
        for (const Line& line : section.lines) {
            add(line.text);
        }
    }
    return text;
}

Status IniFile::save(const std::string& path, CreateFolders createFolders) const
{
    // The file is always saved as UTF-8 with a mark, whatever encoding it was loaded from, so the
    // next `iniEncodingOf` picks UTF-8.
    std::string content(kUtf8Bom);
    content += toText();
    return replaceFile(path, content, createFolders);
}

// Later sections with the same name, in any case, are never found here, but `eraseSection` removes
// them too.
const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    for (const Section& section : m_sections) {
        if (equalsIgnoreAsciiCase(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::Section::findLine(std::string_view key) const
{
    // The index is filled once per section. `try_emplace` keeps the first line of a repeated key,
    // which matches `readSectionValues`.
    if (!indexed) {
        keyIndex.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].hasKey()) {
                keyIndex.try_emplace(asciiLowered(lines[i].key()), i); // the first one counts
            }
        }
        indexed = true;
    }
    const auto it = keyIndex.find(asciiLowered(key));
    return it == keyIndex.end() ? nullptr : &lines[it->second];
}

IniFile::Line* IniFile::Section::findLine(std::string_view key)
{
    return const_cast<Line*>(std::as_const(*this).findLine(key));
}

// `writeString` inserts right after the last key line, so only keyless lines shift, and those are
// not in the index.
void IniFile::Section::keyLineAdded(size_t index)
{
    // The lines after a new last key line hold no key, so no indexed line moved.
    if (indexed) {
        keyIndex.try_emplace(asciiLowered(lines[index].key()), index);
    }
}

const IniFile::Line* IniFile::findKey(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    // An empty key returns nothing without building the index.
    if (found == nullptr || key.empty()) {
        return nullptr;
    }
    return found->findLine(key);
}

std::string IniFile::readString(std::string_view section,
                                std::string_view key,
                                std::string_view defaultValue) const
{
    const Line* line = findKey(section, key);
    return std::string(line != nullptr ? line->value() : defaultValue);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const Line* line = findKey(section, key);
    int value = 0;
    if (line != nullptr && parseIniInteger(line->value(), value)) {
        return value;
    }
    return defaultValue;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any non-zero integer is true. A value that does not parse as an integer gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // Refuses names that would not read back as the same key. Line breaks would split the line,
    // outer blanks would be trimmed, '=' would move the split, and a leading '[' or ';' could read
    // as a header or comment. The length limit keeps the offsets within uint32.
    if (hasLineBreak(section) || !isTrimmed(section) || key.empty() || hasLineBreak(key)
        || !isTrimmed(key) || key.find('=') != std::string_view::npos || key.front() == '['
        || key.front() == ';' || hasLineBreak(value) || key.size() + value.size() >= UINT32_MAX) {
        return false;
    }
    Section* found = findSection(section);
    if (found == nullptr) {
        // Keep a blank line between the previous content and the new section.
        std::vector<Line>& before = m_sections.empty() ? m_preamble : m_sections.back().lines;
        // If the previous content ends in a key line, a blank keyless line is added. If it ends in
        // keyless text, a line break is added to it unless it already ends blank. An empty
        // previous section gets a blank line. An empty file gets nothing, so its first line is the
        // header.
        if (!before.empty() && before.back().hasKey()) {
            before.push_back(Line{});
        } else if (!before.empty() && !endsWithBlankLine(before.back().text)) {
            before.back().text += "\r\n";
        } else if (before.empty() && !m_sections.empty()) {
            before.push_back(Line{});
        }
        found = &m_sections.emplace_back();
        found->name = std::string(section);
        found->header = "[" + found->name + "]";
    }
    if (Line* line = found->findLine(key)) {
        // The line is rebuilt as key=value using the key's stored spelling, so its original
        // spacing and indentation are lost. Its position is unchanged, so the index stays valid.
        const std::string existingKey(line->key());
        *line = Line::keyLine(existingKey, value);
        return true;
    }
    // A new key goes after the section's last key (or first, when it has none), so that the lines
    // separating the section from the next one stay at its end.
    size_t insertAt = 0;
    // Searches backwards for the last key line. `insertAt` stays 0 when the section has none.
    for (size_t i = found->lines.size(); i > 0; --i) {
        if (found->lines[i - 1].hasKey()) {
            insertAt = i;
            break;
        }
    }
    found->lines.insert(found->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                        Line::keyLine(key, value));
    found->keyLineAdded(insertAt);
    return true;
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    // Writes plain decimal, which `parseIniInteger` reads back exactly.
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(std::string_view section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return findKey(section, key) != nullptr;
}

// Names come in file order. A name repeated in another case is listed once, with its first
// spelling.
std::vector<std::string> IniFile::readSections() const
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Section& section : m_sections) {
        if (seen.insert(asciiLowered(section.name)).second) {
            names.push_back(section.name);
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>>
IniFile::readSectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    const Section* found = findSection(section);
    if (found == nullptr) {
        return values;
    }
    std::unordered_set<std::string> seen;
    for (const Line& line : found->lines) {
        if (line.hasKey() && seen.insert(asciiLowered(line.key())).second) {
            values.emplace_back(line.key(), line.value());
        }
    }
    return values;
}

std::vector<std::string> IniFile::readSection(std::string_view section) const
{
    std::vector<std::string> keys;
    const Section* found = findSection(section);
    if (found == nullptr) {
        return keys;
    }
    std::unordered_set<std::string> seen;
    for (const Line& line : found->lines) {
        if (line.hasKey() && seen.insert(asciiLowered(line.key())).second) {
            keys.emplace_back(line.key());
        }
    }
    return keys;
}

void IniFile::eraseSection(std::string_view section)
{
    // Removes every section of that name, not just the first. Each section's trailing lines, such
    // as blank lines and comments, go with it.
    std::erase_if(m_sections,
                  [section](const Section& s) { return equalsIgnoreAsciiCase(s.name, section); });
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    Section* found = findSection(section);
    if (found == nullptr || key.empty()) {
        return;
    }
    // Removes every line of the key, not only the first. The remaining lines shift, which is why
    // the section is told afterwards.
    std::erase_if(found->lines, [key](const Line& line) {
        return line.hasKey() && equalsIgnoreAsciiCase(line.key(), key);
    });
    found->keyLinesRemoved();
}

} // namespace vesk
