#pragma once

// The column widths of a list's header as a settings file keeps them: one number per column.

#include <QHeaderView>

#include <algorithm>
#include <array>

namespace vesk {

template <size_t N> std::array<int, N> headerWidths(const QHeaderView& header)
{
    std::array<int, N> widths{};
    for (size_t c = 0; c < N; ++c) {
        widths[c] = header.sectionSize(static_cast<int>(c));
    }
    return widths;
}

// A negative width from a settings file is taken as 0.
template <size_t N> void setHeaderWidths(QHeaderView& header, const std::array<int, N>& widths)
{
    for (size_t c = 0; c < N; ++c) {
        header.resizeSection(static_cast<int>(c), std::max(widths[c], 0));
    }
}

} // namespace vesk
