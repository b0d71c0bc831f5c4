#pragma once

// The bilingual message table: every text the program itself shows, logs or writes, in English
// and Japanese, fetched by MessageId in the process-wide current language.
//
// The table is constant data and may be read from any thread. The current language is an atomic
// value; only the user-interface thread changes it.

#include "text/MessageIds.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Stored in settings as an integer: 1 is English, anything else Japanese.
enum class Language : int
{
    Japanese = 0,
    English = 1
};

// Delete-priority rules 0 to kRuleCount - 1 (dtNewDate ... dtSmallRePath). kRuleCount also stands
// for "no rule" where a number is needed.
constexpr int kRuleCount = 14;

// The language used by messageText and ruleCaption. Japanese until set.
Language currentLanguage();
void setCurrentLanguage(Language language);

// The text of `id` in the current language, placeholders left in place. Empty for an id outside
// 0..204.
std::string messageText(MessageId id);

// The text of `id` with substituteArgs applied; arguments not given count as empty, so the
// placeholders they would fill are removed.
std::string
messageText(MessageId id, std::string_view a1, std::string_view a2 = {}, std::string_view a3 = {});

// The text of `id` in the given language, whatever the current one is. Empty for an invalid id.
std::string_view messageTextIn(Language language, MessageId id);

// `text` with every placeholder "%1", "%2" and "%3" replaced by a1, a2 and a3, in one pass over
// `text`: the arguments are copied as they are, so a "%2" inside a1 (a path, say) stays "%2".
// No other "%" is interpreted and there is no escape ("%%1" is "%" followed by a1).
std::string substituteArgs(std::string_view text,
                           std::string_view a1,
                           std::string_view a2 = {},
                           std::string_view a3 = {});

// The argument number (1 to 3) of the placeholder starting at `pos` in `text`, as substituteArgs
// reads placeholders; 0 when there is none at `pos`.
int placeholderAt(std::string_view text, size_t pos);

// Caption of delete-priority rule 0..13 in the current language (MessageId::kNewerDate to
// kSmallerRelativePath); empty for any other number.
std::string ruleCaption(int rule);

// Identifier name of rule 0..13, for example "dtNewDate"; empty for any other number. The names
// do not depend on the language.
std::string_view ruleIdName(int rule);

// The rule that `text` names: an identifier name (ASCII case-insensitive), else a caption in
// Japanese, else a caption in English (both exact). Does not touch the current language, so it
// is safe from any thread.
std::optional<int> parseRuleName(std::string_view text);
// The same, with kRuleCount (14) for "no rule".
int ruleNumberOf(std::string_view text);

// Log text of an identical pair (kIdentical); a side with a member name is written as
// kMemberInArchive ("member" in "archive"), a side without one as its plain path.
std::string pairDescription(std::string_view path1,
                            std::string_view member1,
                            std::string_view path2,
                            std::string_view member2);
// pairDescription appended to `out`, without a string of its own.
void appendPairDescription(std::string& out,
                           std::string_view path1,
                           std::string_view member1,
                           std::string_view path2,
                           std::string_view member2);
// substituteArgs appended to `out`.
void appendSubstituted(std::string& out,
                       std::string_view text,
                       std::string_view a1,
                       std::string_view a2 = {},
                       std::string_view a3 = {});

} // namespace vesk
