/*
 * Builds the one allocation behind a CompactString: a 4-byte length, the text, then a NUL, with
 * empty text kept as a null pointer.
 */
#include "base/CompactString.h"

#include <limits>
#include <ostream>
#include <stdexcept>

namespace vesk {

void CompactString::assign(std::string_view text)
{
    if (text.empty()) {
        m_data.reset();
        return;
    }
    // The length prefix is a uint32_t, so a longer text throws rather than wrapping.
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("CompactString: text longer than 4 GiB");
    }
    const auto length = static_cast<uint32_t>(text.size());
    // Built aside first, so text may point into the string being replaced.
    std::unique_ptr<char[]> data(new char[sizeof length + text.size() + 1]);
    // For "hi" the buffer is 7 bytes: length 2, 'h', 'i', NUL.
    std::memcpy(data.get(), &length, sizeof length);
    std::memcpy(data.get() + sizeof length, text.data(), text.size());
    data[sizeof length + text.size()] = '\0';
    m_data = std::move(data);
}

std::ostream& operator<<(std::ostream& out, const CompactString& text)
{
    return out << text.view();
}

} // namespace vesk
