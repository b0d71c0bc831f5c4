/*
 * Works out the main window's enabled and visible flags from an Options value, and edits that
 * value for mirroring and swapping. None of these functions keeps state, so after mirrorOptions or
 * swapSides the window calls viewState again to bring its controls in line with the options.
 */
#include "ui/model/MainWindowRules.h"

#include "model/CompareJob.h"

#include <utility>

namespace vesk {

MainViewState viewState(const Options& options, const ArchiveSupport& archives)
{
    MainViewState view;
    for (size_t side = 0; side < 2; ++side) {
        const SideOptions& o = options.Side[side];
        SideView& v = view.side[side];
        v.listMode = o.listMode();
        for (size_t type = 0; type < kArchiveTypeCount; ++type) {
            // A type box needs both the side's ArcChk and the backend's support for that type;
            // archives.loaded is not read here.
            v.archiveTypeEnabled[type] = o.ArcChk && archives.typeSupported[type];
        }
        v.archiveMasksEnabled = o.ArcChk;
    }
    view.confirmDeleteEnabled = !options.NoDelChk;
    view.sizeRangeEnabled = options.SizeBox1;
    view.zeroSizeEnabled = !options.SizeBox1;
    view.relativePathsEnabled = options.FileNSameChk;
    view.priorityEnabled = options.CheckSame;
    view.archivesPageVisible = options.Side[0].ArcChk || options.Side[1].ArcChk;
    return view;
}

void mirrorOptions(Options& options, int fromSide)
{
    // Any other side value, such as -1 or 2, is ignored, as is a call outside same-options mode.
    if (!options.CheckSame || (fromSide != 0 && fromSide != 1)) {
        return;
    }
    // The whole SideOptions is copied, so every per-side field of the other side is overwritten.
    options.Side[1 - fromSide] = options.Side[fromSide];
}

void swapSides(Options& options)
{
    std::swap(options.Side[0], options.Side[1]);
}

int32_t searchAttributeMask(const Options& options)
{
    // kAttrBase is always present; hidden and system are only OR'd in on top of it.
    int32_t mask = kAttrBase;
    if (options.CheckHidden) {
        mask |= kAttrHidden;
    }
    if (options.CheckSystem) {
        mask |= kAttrSystem;
    }
    return mask;
}

} // namespace vesk
