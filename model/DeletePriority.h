#pragma once

// Delete-priority rules: when both copies of an identical pair belong to the set being cleaned,
// an ordered list of rules picks the copy that goes. The first rule that tells the two entries
// apart decides; a rule that ties hands over to the next one.
//
// The fourteen rules come in seven pairs; the two rules of a pair are each other's inverse
// (id n and id n ^ 1). A run's list holds one rule of each pair in the user's order, followed by
// kDeletePriorityEnd.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

struct FileEntry;

// Rule ids, as stored in settings files and in a run's priority list. Each comment names the
// copy the rule selects for deletion.
enum DeleteRule : int32_t
{
    dtNewDate = 0,      // the later Modified
    dtOldDate = 1,      // the earlier Modified
    dtLongFile = 2,     // the longer file name (UTF-16 code units of the decoded name)
    dtShortFile = 3,    // the shorter file name
    dtBigFile = 4,      // the file name that sorts later (ASCII folded to upper case)
    dtSmallFile = 5,    // the file name that sorts earlier
    dtLongAbPath = 6,   // the longer folder (dirLength)
    dtShortAbPath = 7,  // the shorter folder
    dtBigAbPath = 8,    // the folder that sorts later (A-Z folded to lower case)
    dtSmallAbPath = 9,  // the folder that sorts earlier
    dtLongRePath = 10,  // the longer folder below the search root (dirLength - rootLength)
    dtShortRePath = 11, // the shorter folder below the search root
    dtBigRePath = 12,   // the folder below the search root that sorts later
    dtSmallRePath = 13  // the folder below the search root that sorts earlier
};

inline constexpr int32_t kDeleteRuleCount = 14;
// Marks the end of a priority list; any negative id ends it.
inline constexpr int32_t kDeletePriorityEnd = -1;

// The order of a fresh installation, top first (without the end mark).
inline constexpr std::array<int32_t, 7> kDefaultDeleteRuleOrder = {
    dtNewDate, dtLongFile, dtBigFile, dtLongRePath, dtBigRePath, dtLongAbPath, dtBigAbPath};

// The rule of the same pair with the opposite direction (0 <-> 1, 2 <-> 3, ..., 12 <-> 13).
constexpr int32_t invertedRule(int32_t rule)
{
    return rule ^ 1;
}

constexpr bool isDeleteRule(int32_t rule)
{
    return rule >= 0 && rule < kDeleteRuleCount;
}

// kDefaultDeleteRuleOrder followed by kDeletePriorityEnd, ready for a run.
std::vector<int32_t> defaultDeletePriority();

// Builds a priority list from a partial ordering: the rules in `named` take the top places in the
// order given and with the direction given (naming dtOldDate places the date pair inverted);
// the rules of `base` that were not named keep their relative order, and their direction, below
// them. `base` is read up to its first negative id. A named id outside 0..13, or one whose pair is
// no longer available (its pair was named before, or `base` lacks it), is skipped and, when
// `skipped` is given, appended to it. The result ends with kDeletePriorityEnd.
std::vector<int32_t>
deletePriorityNamingFirst(std::span<const int32_t> named,
                          std::span<const int32_t> base = kDefaultDeleteRuleOrder,
                          std::vector<int32_t>* skipped = nullptr);

// Which of two entries the rules select for deletion.
enum class CopyToDelete
{
    None, // every rule tied, or the list held no rule: the caller deletes a
    A,
    B
};

// a is the entry from the source list, b the one from the destination list. The ids of `rules`
// are applied in order up to the first negative one (or the end of the span); ids above 13 are
// passed over. Returns the choice of the first rule that does not tie, None when none decides.
CopyToDelete
chooseCopyToDelete(const FileEntry& a, const FileEntry& b, std::span<const int32_t> rules);

} // namespace vesk
