#pragma once

// The delete confirmation's rules without Qt: how wide the dialog is for the texts it shows,
// where its controls go across, and which answer each way of closing it gives.

#include "model/IVeskHost.h"

namespace vesk {

// The dialog's client area at design size; the height never changes.
inline constexpr int kDeleteDialogWidth = 360;
inline constexpr int kDeleteDialogHeight = 353;
// Both frames start this far from the left edge and end as far from the right one.
inline constexpr int kDeleteDialogFrameLeft = 4;

// What the dialog's buttons end it with; any other result (Esc, the close button, the window
// closed by the system) cancels the run.
enum DeleteDialogResult : int
{
    kDeleteUpperCopy = 1, // the copy the rules keep
    kCancelRunResult = 2,
    kDeleteLowerCopy = 6, // the copy the rules delete
    kKeepBothResult = 7
};

WhichToDelete whichToDeleteOf(int dialogResult);

struct DeleteDialogGeometry
{
    int clientWidth = kDeleteDialogWidth;
    int frameWidth = kDeleteDialogWidth - 2 * kDeleteDialogFrameLeft;
    int middle = kDeleteDialogWidth / 2;
    bool operator==(const DeleteDialogGeometry&) const = default;

    // Left edge of a control centred across the dialog (the labels and both Delete buttons).
    int centredLeft(int width) const { return middle - width / 2; }
    // Keep both sits left of the middle, Cancel right of it, 20 pixels from it each.
    int keepBothLeft(int width) const { return middle - width - 20; }
    int cancelLeft() const { return middle + 20; }
};

// The geometry for the widest of the two names and two folders (the times never widen the
// dialog): the design width while that fits in 340 pixels, else the text's width and 20.
DeleteDialogGeometry deleteDialogGeometry(int widestText);

} // namespace vesk
