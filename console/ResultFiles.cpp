#include "console/ResultFiles.h"

#include "engine/TimeText.h"
#include "files/Paths.h"
#include "files/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vesk {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Closes the descriptor when it goes out of scope.
class UniqueFd
{
public:
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {}
    ~UniqueFd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    // Closes now; a failing close (a late write error) is reported.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Opens `path` with `flags`, writes `data` and closes it.
Status writeFile(const std::string& path, int flags, const std::string& data)
{
    UniqueFd fd(::open(LongPath(path).c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return errnoError(path);
    }
    std::string contents;
    if (flags & O_APPEND) {
        struct stat st = {};
        if (::fstat(fd.get(), &st) != 0) {
            return errnoError(path);
        }
        if (st.st_size == 0) {
            contents += kByteOrderMark;
        }
    }
    contents += data;
    if (!writeAll(fd.get(), contents) || !fd.close()) {
        return errnoError(path);
    }
    return Success{};
}

void appendHexEscape(std::string& out, const char* prefix, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%02x", prefix, value);
    out += buffer;
}

std::string csvField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out;
}

} // namespace

Status checkWritable(const std::string& path)
{
    UniqueFd fd(::open(LongPath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return errnoError(path);
    }
    return Success{};
}

Status appendLogLines(const std::string& path, const std::deque<std::string>& lines)
{
    std::string data;
    for (const std::string& line : lines) {
        data += line;
        data += "\r\n";
    }
    return writeFile(path, O_APPEND, data);
}

std::string csvLine(const SamePair& pair)
{
    return "\"" + csvField(pair.DeleteName) + "\",\"" + csvField(pair.DeleteFolder) + "\",\""
           + csvField(pair.KeepName) + "\",\"" + csvField(pair.KeepFolder) + "\",\""
           + csvField(FileTimeText(pair.KeepTime)) + "\"\r\n";
}

Status writeCsv(const std::string& path, const SamePairList& pairs)
{
    std::string data(kByteOrderMark);
    for (const SamePair& pair : pairs) {
        data += csvLine(pair);
    }
    return writeFile(path, O_TRUNC, data);
}

std::string jsonString(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    // Most paths need no escape at all: copy the plain ASCII run at once.
    size_t pos = 0;
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
            break;
        }
        ++pos;
    }
    out.append(bytes.substr(0, pos));
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c >= 0x80) {
            const size_t length = validUtf8Length(bytes, pos);
            if (length == 0) {
                appendHexEscape(out, "\\udc", c);
                ++pos;
            } else {
                out.append(bytes.substr(pos, length));
                pos += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                appendHexEscape(out, "\\u00", c);
            } else {
                out += static_cast<char>(c);
            }
        }
        ++pos;
    }
    out += '"';
    return out;
}

std::string pairPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

namespace {

// Writes the JSON of a run through `emit`, piece by piece, so a large result is never held
// whole in memory.
template <typename Emit>
void emitResultsJson(const SamePairList& pairs,
                     const SamePairList& deleted,
                     const std::vector<std::string_view>& unmatched,
                     Emit&& emit)
{
    emit("{\"pairs\":[");
    bool first = true;
    auto addPairs = [&](const SamePairList& list, const char* role) {
        for (const SamePair& p : list) {
            std::string item = first ? "{" : ",{";
            first = false;
            item += "\"kept\":" + jsonString(pairPath(p.KeepFolder, p.KeepName));
            item += ",\"" + std::string(role)
                    + "\":" + jsonString(pairPath(p.DeleteFolder, p.DeleteName));
            item += ",\"size\":" + std::to_string(p.Size);
            item += ",\"mirror\":";
            item += p.MirrorPair ? "true}" : "false}";
            emit(item);
        }
    };
    addPairs(deleted, "deleted");
    addPairs(pairs, "listed");
    emit("],\"unmatched\":[");
    for (size_t i = 0; i < unmatched.size(); ++i) {
        emit((i == 0 ? "" : ",") + jsonString(unmatched[i]));
    }
    emit("]}\n");
}

} // namespace

std::string resultsJson(const SamePairList& pairs,
                        const SamePairList& deleted,
                        const std::vector<std::string_view>& unmatched)
{
    std::string out;
    emitResultsJson(pairs, deleted, unmatched, [&out](std::string_view piece) { out += piece; });
    return out;
}

Status writeJson(const std::string& path,
                 const SamePairList& pairs,
                 const SamePairList& deleted,
                 const std::vector<std::string_view>& unmatched)
{
    UniqueFd fd(::open(LongPath(path).c_str(), O_TRUNC | O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return errnoError(path);
    }
    std::string buffer;
    bool ok = true;
    emitResultsJson(pairs, deleted, unmatched, [&](std::string_view piece) {
        buffer += piece;
        if (buffer.size() >= 64 * 1024) {
            ok = ok && writeAll(fd.get(), buffer);
            buffer.clear();
        }
    });
    if (!ok || !writeAll(fd.get(), buffer) || !fd.close()) {
        return errnoError(path);
    }
    return Success{};
}

} // namespace vesk
