/*
 * Maps the confirmation's result code to a deletion choice, and widens the dialog's geometry to
 * fit its widest text.
 */
#include "ui/model/DeleteDialogRules.h"

namespace vesk {

WhichToDelete whichToDeleteOf(int dialogResult)
{
    switch (dialogResult) {
    case kDeleteUpperCopy:
        return WhichToDelete::KeepCopy;
    case kDeleteLowerCopy:
        return WhichToDelete::DeleteCopy;
    case kKeepBothResult:
        return WhichToDelete::Neither;
    default:
        return WhichToDelete::CancelRun;
    }
}

DeleteDialogGeometry deleteDialogGeometry(int widestText)
{
    DeleteDialogGeometry geometry;
    // Keeps a 20-pixel margin. Text up to 340 wide keeps the 360 design width; text 400 wide gives
    // a client width of 420, a frame of 412 and a middle of 210.
    if (widestText > kDeleteDialogWidth - 20) {
        geometry.clientWidth = widestText + 20;
    }
    geometry.frameWidth = geometry.clientWidth - 2 * kDeleteDialogFrameLeft;
    geometry.middle = geometry.clientWidth / 2;
    return geometry;
}

} // namespace vesk
