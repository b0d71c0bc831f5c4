#pragma once

// Every option the main window shows and a settings file stores, held as plain data: the
// desktop program binds its controls to it, the settings file is read into it and written from
// it, and a run's CompareJob is built from it. Fields are named after the controls they mirror;
// the settings keys are those names too, with the exceptions noted.
//
// A default-constructed Options holds the reset values (what resetOptions gives) and, for the
// values that are never reset, those of a freshly created main window.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesk {

// The main window's client size at zoom 100, in pixels.
inline constexpr int kBaseClientWidth = 461;
inline constexpr int kBaseClientHeight = 350;

// Items of the drop-downs on the Advanced page, top first; the options hold the selected index.
inline constexpr std::array<int32_t, 7> kLogLineItems = {100, 200, 500, 1000, 1500, 3000, 5000};
inline constexpr std::array<int32_t, 13> kSameListItems = {
    5000, 10000, 15000, 20000, 25000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000};
inline constexpr std::array<int32_t, 6> kDiffListItems = {100, 200, 500, 1000, 2000, 5000};

// Archive-type boxes of a side, in this order: lzh, zip, rar, cab, tar, 7z (the archive
// backend's type index).
inline constexpr int kArchiveTypeCount = 6;

// The options of one side of the main window; side 1 is the source, side 2 the destination.
// These are exactly the options same-options mode mirrors and the swap button exchanges.
struct SideOptions
{
    // The folder tree's current folder (key DirectoryListBox1/2); empty is the "Computer" level,
    // which no run accepts. Used when the folder list is empty (tree mode).
    std::string DirList = "/";
    // The folder list (keys DirList1Cnt and DirListText1-0 ...), in list order. A side with
    // entries is in list mode and searches these folders instead of the tree's.
    std::vector<std::string> DirListBox;
    bool SubDirChk = false;
    bool ArcChk = false; // "Search inside archives"
    // LzhChk1 ... z7zChk1 (keys ArcChk1_0 ... ArcChk1_5).
    std::array<bool, kArchiveTypeCount> ArcTypeChk{true, true, true, true, true, true};
    std::string Fmask = "*.*";
    std::string noFmask;
    std::string ArcFmask = "*.*";
    std::string noArcFmask;

    bool listMode() const { return !DirListBox.empty(); }

    bool operator==(const SideOptions&) const = default;
};

struct Options
{
    std::array<SideOptions, 2> Side; // indexed by kSource, kDestination

    bool ArcExeChk = false;
    bool ArcAllChk = false;
    bool NoDelChk = true;
    bool DelChk = true;
    bool CheckSame = false;
    bool CheckLog = false;
    bool CheckHidden = false;
    bool CheckSystem = false;
    bool SizeBox1 = true;
    bool SizeZeroChk = false;
    bool FileNSameChk = false;
    bool PathNSameChk = false;
    bool CheckDelDir = false;
    bool CheckTrash = false;
    bool DiffListChk = false;
    bool ArcErrChk = true;
    std::string SizeMin = "1";
    std::string SizeMax = "100000000";

    // Not reset: a loaded file without these keys leaves them as they were.
    std::string SndFName;
    int LogLineMax = 0;  // index into kLogLineItems
    int SameListMax = 0; // index into kSameListItems
    int DiffListMax = 2; // index into kDiffListItems
    // The delete-priority list, top first: one rule of each of the seven pairs.
    std::vector<int32_t> DelChkList;

    // Read only from the program's own settings file (keys shozon and HintChk).
    bool saveOnExit = true; // "Save settings on exit"
    bool HintChk = true;    // "Show hints"

    // The progress window's list font, window size and column widths (keys ShoriFontName,
    // ShoriFontSize, ShoriWinHeight, ShoriWinWidth, ShoriColWidth0 ...). The desktop program
    // sets these from its windows before loading; the values here stand in until it does.
    std::string progressWindowFontName = "Sans Serif";
    int progressWindowFontSize = 9;
    int progressWindowHeight = 480;
    int progressWindowWidth = 640;
    std::array<int, 7> progressWindowColumnWidths{160, 200, 160, 200, 80, 130, 40};
    std::array<int, 6> DiffColWidth{160, 240, 80, 130, 100, 40};

    // The main window's client size, and the zoom a loaded MainWinWidth gives.
    int MainWinWidth = kBaseClientWidth;
    int MainWinHeight = kBaseClientHeight;
    int ZoomPercent = 100;

    Options();

    bool operator==(const Options&) const = default;
};

// Sets every option that the main window resets before a settings file is read, as the
// window's resetOptions does: check boxes, masks, size range, both folder lists emptied, both
// trees at the root folder, all twelve archive-type boxes checked. The delete-priority list,
// SndFName, the drop-downs, saveOnExit, HintChk, the fonts and the sizes keep their values.
void resetOptions(Options& options);

// The folder a tree shows after a reset, or when a loaded folder no longer exists: "/".
std::string defaultTreeFolder();

// The zoom, in percent, that a saved client width gives: 100 below 461 pixels, else
// width * 100 / 461 truncated, at most 200.
int zoomForClientWidth(int width);
// The client width stored for a zoom: the smallest width that zoomForClientWidth turns back
// into that zoom, so that saving and loading never moves the zoom (a rounded width could read
// back one percent smaller, and the window would shrink at every start).
int clientWidthForZoom(int zoom);
// A length of the zoom-100 layout at `zoom` percent, rounded to the nearest pixel.
int zoomedLength(int length, int zoom);

// Whether `rules` is a delete-priority list the main window can show: seven rule ids, one of
// each pair.
bool isDeletePriorityList(std::span<const int32_t> rules);

} // namespace vesk
