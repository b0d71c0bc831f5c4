#pragma once

// A path handed to the system: a view of bytes that a NUL follows, made from a std::string, a
// CompactString or a C string without copying them. Functions that open or look up a path take
// one, so a caller holding a CompactString (an entry's path) makes no std::string per call.
// Like any view it must not outlive what it was made from.

#include "base/CompactString.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vesk {

class PathView
{
public:
    PathView(const std::string& path)
        : m_data(path.c_str())
        , m_size(path.size())
    {}
    PathView(const CompactString& path)
        : m_data(path.c_str())
        , m_size(path.size())
    {}
    PathView(const char* path)
        : m_data(path)
        , m_size(std::strlen(path))
    {}

    const char* c_str() const { return m_data; }
    size_t size() const { return m_size; }
    char operator[](size_t i) const { return m_data[i]; }
    std::string_view view() const { return {m_data, m_size}; }
    std::string str() const { return std::string(m_data, m_size); }

private:
    const char* m_data;
    size_t m_size;
};

} // namespace vesk
