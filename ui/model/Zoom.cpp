/*
 * Derives the window's zoom percentage from client sizes and scales lengths by it. Percentages
 * come from percentOf with the remainder dropped and are held to kMinZoom..kMaxZoom; scaled rounds
 * to nearest instead, and clientSizeAt uses it to turn a zoom back into a client size.
 */
#include "ui/model/Zoom.h"

#include <algorithm>
#include <cstdint>

namespace vesk {

int clampZoom(int percent)
{
    return std::clamp(percent, kMinZoom, kMaxZoom);
}

namespace {

int percentOf(int length, int base)
{
    // The product is taken in 64 bits so length × 100 cannot overflow int; e.g. 700 × 100 / 461 =
    // 151.
    return static_cast<int>(static_cast<int64_t>(length) * 100 / base);
}

} // namespace

int zoomForResize(ClientSize client, bool maximised, ClientSize base)
{
    int percent = percentOf(client.width, base.width);
    if (maximised) {
        percent = std::min(percent, percentOf(client.height, base.height));
    }
    return clampZoom(percent);
}

int zoomForSizing(SizingEdge edge, ClientSize proposed)
{
    const int byWidth = percentOf(proposed.width, kBaseClientWidth);
    const int byHeight = percentOf(proposed.height, kBaseClientHeight);
    switch (edge) {
    case SizingEdge::Left:
    case SizingEdge::Right:
        // From the base size upward the percentage is at least 100, so only the upper bound needs
        // applying.
        return proposed.width < kBaseClientWidth ? kMinZoom : std::min(byWidth, kMaxZoom);
    case SizingEdge::Top:
    case SizingEdge::Bottom:
        return proposed.height < kBaseClientHeight ? kMinZoom : std::min(byHeight, kMaxZoom);
    case SizingEdge::TopLeft:
    case SizingEdge::TopRight:
    case SizingEdge::BottomLeft:
    case SizingEdge::BottomRight:
        break;
    }
    return clampZoom(std::max(byWidth, byHeight));
}

int scaled(int value, int percent)
{
    const int64_t product = static_cast<int64_t>(value) * percent;
    const int64_t half = product >= 0 ? 50 : -50;
    // e.g. 461 at 150 gives 69150, plus 50 is 69200, so 692.
    return static_cast<int>((product + half) / 100);
}

ClientSize clientSizeAt(int percent)
{
    // Both products are positive, so rounding halves away from zero rounds them up.
    return {scaled(kBaseClientWidth, percent), scaled(kBaseClientHeight, percent)};
}

} // namespace vesk
