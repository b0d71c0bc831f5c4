#pragma once

// A string of bytes kept in one allocation of its exact length behind one pointer: 8 bytes in
// its owner, where a std::string takes 32 and gets its buffer rounded up. For the records a
// run keeps by the million, such as the path of every file it scanned.
//
// The bytes are followed by a NUL, so c_str() may go to the system; an empty string allocates
// nothing. It reads as a std::string_view; a std::string is made only when asked for (str()).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vesk {

class CompactString
{
public:
    CompactString() = default;
    CompactString(std::string_view text) { assign(text); }
    // Explicit, so that comparing with a std::string or a literal reads it as a view.
    explicit CompactString(const std::string& text)
        : CompactString(std::string_view(text))
    {}
    explicit CompactString(const char* text)
        : CompactString(std::string_view(text))
    {}
    CompactString(const CompactString& other) { assign(other.view()); }
    CompactString(CompactString&&) noexcept = default;
    CompactString& operator=(const CompactString& other)
    {
        if (this != &other) {
            assign(other.view());
        }
        return *this;
    }
    CompactString& operator=(CompactString&&) noexcept = default;
    CompactString& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    CompactString& operator=(const std::string& text) { return *this = std::string_view(text); }
    CompactString& operator=(const char* text) { return *this = std::string_view(text); }

    size_t size() const
    {
        uint32_t length = 0;
        if (m_data) {
            std::memcpy(&length, m_data.get(), sizeof length);
        }
        return length;
    }
    bool empty() const { return !m_data; }
    const char* data() const { return m_data ? m_data.get() + sizeof(uint32_t) : ""; }
    const char* c_str() const { return data(); }
    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }

    friend bool operator==(const CompactString& a, const CompactString& b)
    {
        return a.view() == b.view();
    }
    friend bool operator==(const CompactString& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactString& a, const CompactString& b)
    {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const CompactString& a, std::string_view b)
    {
        return a.view() <=> b;
    }

    friend std::string operator+(const CompactString& a, std::string_view b)
    {
        std::string joined;
        joined.reserve(a.size() + b.size());
        return joined.append(a.view()).append(b);
    }
    friend std::string operator+(std::string_view a, const CompactString& b)
    {
        std::string joined;
        joined.reserve(a.size() + b.size());
        return joined.append(a).append(b.view());
    }

private:
    // Length (4 bytes), the bytes, a NUL. A longer text cannot be a path or a name.
    void assign(std::string_view text);

    std::unique_ptr<char[]> m_data;
};

// Writes the bytes as they are (for test messages).
std::ostream& operator<<(std::ostream& out, const CompactString& text);

} // namespace vesk
