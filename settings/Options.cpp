/*
 * Holds the default options and the reset that restores the main window's reset subset from them.
 * Converts between a saved client width and a zoom percentage, and checks a delete-priority list.
 */
#include "settings/Options.h"

#include "model/DeletePriority.h"

#include <algorithm>

namespace vesk {

Options::Options()
    : DelChkList(kDefaultDeleteRuleOrder.begin(), kDefaultDeleteRuleOrder.end())
{}

void resetOptions(Options& options)
{
    // The reset values are taken from a default-constructed Options, so the member initializers
    // are their only source.
    const Options reset;
    for (int side = 0; side < 2; ++side) {
        options.Side[side] = reset.Side[side];
        options.Side[side].DirList = defaultTreeFolder();
    }
    options.ArcExeChk = reset.ArcExeChk;
    options.ArcAllChk = reset.ArcAllChk;
    options.NoDelChk = reset.NoDelChk;
    options.DelChk = reset.DelChk;
    options.CheckSame = reset.CheckSame;
    options.CheckLog = reset.CheckLog;
    options.CheckHidden = reset.CheckHidden;
    options.CheckSystem = reset.CheckSystem;
    options.SizeBox1 = reset.SizeBox1;
    options.SizeZeroChk = reset.SizeZeroChk;
    options.FileNSameChk = reset.FileNSameChk;
    options.PathNSameChk = reset.PathNSameChk;
    options.CheckDelDir = reset.CheckDelDir;
    options.CheckTrash = reset.CheckTrash;
    options.DiffListChk = reset.DiffListChk;
    options.ArcErrChk = reset.ArcErrChk;
    options.SizeMin = reset.SizeMin;
    options.SizeMax = reset.SizeMax;
}

std::string defaultTreeFolder()
{
    return "/";
}

int zoomForClientWidth(int width)
{
    // Widths of 700 and 1000 give 151 (70000 / 461 truncated) and 200 (capped).
    if (width < kBaseClientWidth) {
        return 100;
    }
    return static_cast<int>(std::min<int64_t>(int64_t{width} * 100 / kBaseClientWidth, 200));
}

int clientWidthForZoom(int zoom)
{
    // The division rounds up: zoom 151 gives 697, which reads back as 151, whereas 696 would read
    // back as 150. 64-bit arithmetic keeps large zooms from overflowing.
    return static_cast<int>((int64_t{kBaseClientWidth} * zoom + 99) / 100);
}

int zoomedLength(int length, int zoom)
{
    // Halves round up for non-negative values: length 10 at zoom 125 gives 13.
    return static_cast<int>((int64_t{length} * zoom + 50) / 100);
}

bool isDeletePriorityList(std::span<const int32_t> rules)
{
    if (rules.size() != kDeleteRuleCount / 2) {
        return false;
    }
    bool pairSeen[kDeleteRuleCount / 2] = {};
    for (int32_t rule : rules) {
        // Rules 2k and 2k+1 form pair k, so a repeated rule or both rules of one pair refuse the
        // list. isDeleteRule is tested before pairSeen is indexed.
        if (!isDeleteRule(rule) || pairSeen[rule / 2]) {
            return false;
        }
        pairSeen[rule / 2] = true;
    }
    return true;
}

} // namespace vesk
