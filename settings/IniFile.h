#pragma once

// An ini file held in memory: "[section]" header lines, "key=value" lines and everything else
// (comments, blank lines, lines that are neither) kept in file order, so that writing a file back
// changes only the keys that were written.
//
// Reading rules: every line is trimmed of leading and trailing bytes up to the space character
// (control characters included); a trimmed line that starts with "[" and ends with "]" is a
// section header, its name the trimmed text between them; inside a section, a line holding "=" is
// a key (the trimmed text before the first "=") and its value (the trimmed rest); lines starting
// with ";" are comments. Section and key names are compared with the ASCII letters folded to one
// case; when a name occurs more than once, lookups see the first one. Lines before the first
// section are kept but hold no keys.
//
// Files are read in one of the encodings of IniEncoding and always written as UTF-8 with a
// byte-order mark and CR LF line ends. Text inside is UTF-8; bytes that are not valid UTF-8 in a
// UTF-8 file are kept as they are.

#include "base/ReplaceFile.h"
#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk {

enum class IniEncoding
{
    Utf8,
    Utf16Le,
    Cp932 // Shift-JIS as Windows extends it
};

// The encoding in which the ini file at `path` is to be read: UTF-8 when the file does not exist
// or starts with EF BB BF; UTF-16LE when it starts with FF FE; code page 932 otherwise (files
// without a byte-order mark, an empty file and a file that cannot be read included).
IniEncoding iniEncodingOf(const std::string& path);

// `bytes` in `encoding` turned into UTF-8, a leading byte-order mark of that encoding dropped.
// Sequences that cannot be decoded become U+FFFD and decoding goes on after them. UTF-8 input is
// returned as it is. Fails only when the system has no converter for the encoding.
Result<std::string> decodeIniText(std::string_view bytes, IniEncoding encoding);

// An ini integer: an optional sign, then decimal digits, or hexadecimal digits after "0x", "0X"
// or "$", blanks around it ignored, within 32 bits. Hexadecimal values up to FFFFFFFF wrap into
// the negative range, as 32-bit registers do. False, `result` unchanged, for anything else.
bool parseIniInteger(std::string_view text, int& result);

// Files larger than this are refused when loading; a settings file never comes near it.
constexpr int64_t kMaxIniFileSize = 8 * 1024 * 1024;

class IniFile
{
public:
    // Reads `path` in `encoding`. A missing file gives an empty IniFile. Fails, with the path,
    // when the file exists but cannot be read, is not a regular file, is larger than
    // kMaxIniFileSize or its encoding has no converter. Undecodable bytes never fail a load.
    static Result<IniFile> load(const std::string& path, IniEncoding encoding);
    // The same in the encoding iniEncodingOf(path) gives.
    static Result<IniFile> load(const std::string& path);

    // Builds the file from decoded text (no byte-order mark: it would be part of the first line).
    static IniFile parse(std::string_view text);

    // The whole file as UTF-8 text with CR LF line ends, without byte-order mark.
    std::string toText() const;

    // Writes the byte-order mark and toText() to a new file beside `path` and renames it over
    // `path`, so that on any failure the old file stays as it was. A symbolic link at `path` is
    // followed; an existing file keeps its permission bits. With CreateFolders::Yes, missing
    // parent folders are created first. The error names the path that failed.
    Status save(const std::string& path, CreateFolders createFolders = CreateFolders::No) const;

    // The value of `key` in `section`, or `defaultValue` when either is missing.
    std::string
    readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // A decimal integer, or hexadecimal after "0x" or "$", optionally signed, within 32 bits;
    // `defaultValue` when missing or not such a number.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // readInteger's value is non-zero; `defaultValue` when missing or not a number.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Sets the value of the first `key` in `section` in place, or appends the key to the section,
    // or appends the section to the file. Returns false and changes nothing when the text could not
    // be read back as written: a section name or key with a line break or with blanks at either
    // end, an empty key, a key holding "=" or starting with "[" or ";", a value with a line break.
    // Blanks at either end of a value are kept in memory but not by a saved file.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    // Written in decimal.
    bool writeInteger(std::string_view section, std::string_view key, int value);
    // Written as "1" or "0".
    bool writeBool(std::string_view section, std::string_view key, bool value);

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Section names in file order, each name once (its first spelling).
    std::vector<std::string> readSections() const;
    // Key names of the section in file order, each once (its first spelling).
    std::vector<std::string> readSection(std::string_view section) const;
    // The same keys, each with the value readString gives for it; for reading many keys at once.
    std::vector<std::pair<std::string, std::string>>
    readSectionValues(std::string_view section) const;

    // Removes every section of that name with all its lines.
    void eraseSection(std::string_view section);
    // Removes every line of `key` in the first section of that name.
    void deleteKey(std::string_view section, std::string_view key);

private:
    // A line with a key, or a run of lines without keys (comments, blank lines, anything else)
    // joined by CR LF. Runs are kept whole so that a file of countless blank lines stays small.
    struct Line
    {
        std::string text; // as read or as last written
        uint32_t keyBegin = 0;
        uint32_t keyLength = 0; // 0 for a line without a key
        uint32_t valueBegin = 0;
        uint32_t valueLength = 0;

        bool hasKey() const { return keyLength != 0; }
        std::string_view key() const { return std::string_view(text).substr(keyBegin, keyLength); }
        std::string_view value() const
        {
            return std::string_view(text).substr(valueBegin, valueLength);
        }
        static Line keyLine(std::string_view key, std::string_view value);
    };
    struct Section
    {
        std::string name;
        std::string header; // the header line as read or written
        std::vector<Line> lines;

        // The first line with the key (in any case), or null. Looked up through an index made
        // on first use, so that writing a section of many keys (a long folder list) costs a
        // lookup per key, not a walk over the section.
        const Line* findLine(std::string_view key) const;
        Line* findLine(std::string_view key);
        // A key line was put at `index`, after every other key line.
        void keyLineAdded(size_t index);
        // Key lines were removed: the index is made again on the next lookup.
        void keyLinesRemoved() { indexed = false; }

    private:
        mutable std::unordered_map<std::string, size_t> keyIndex; // lowered key -> line
        mutable bool indexed = false;
    };

    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    const Line* findKey(std::string_view section, std::string_view key) const;

    std::vector<Line> m_preamble; // lines before the first section, never holding keys
    std::vector<Section> m_sections;
};

} // namespace vesk
