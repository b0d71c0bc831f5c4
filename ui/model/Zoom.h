#pragma once

// The main window's scale, without Qt. The window is designed for a client area of 461 × 350
// and may grow to twice that; every control, font and the hint font grow with it. The scale
// (a percentage, 100 to 200) follows the client size; these are its rules.

#include "settings/Options.h" // kBaseClientWidth, kBaseClientHeight

namespace vesk {

inline constexpr int kMinZoom = 100;
inline constexpr int kMaxZoom = 200;

struct ClientSize
{
    int width = 0;
    int height = 0;
    bool operator==(const ClientSize&) const = default;
};

// The edge or corner of the window a user drags.
enum class SizingEdge
{
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// `percent` limited to 100..200.
int clampZoom(int percent);

// The scale after a resize to the given client size: the width's percentage of the base width
// (whole percent, remainder dropped); for a maximised window the smaller of that and the
// height's percentage of the base height. Clamped to 100..200. The base is the design size,
// 461 × 350, or what a window's fonts need at 100 %.
int zoomForResize(ClientSize client,
                  bool maximised,
                  ClientSize base = {kBaseClientWidth, kBaseClientHeight});

// The scale while a border is dragged to the proposed client size: a side edge follows the
// width, a top or bottom edge the height (each 100 below the base size), a corner the larger of
// the two percentages; clamped to 100..200.
int zoomForSizing(SizingEdge edge, ClientSize proposed);

// `value` (a length at 100 %) at `percent`: value × percent / 100 rounded to the nearest
// whole number, halves away from zero.
int scaled(int value, int percent);

// The client size of the window at `percent`: 461 × 350 scaled, halves rounded up.
ClientSize clientSizeAt(int percent);

} // namespace vesk
