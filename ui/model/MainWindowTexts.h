#pragma once

// Which text of the message table goes on which control of the main window, by the control's
// objectName: captions of controls, menus and tab pages, and the hints. The window walks these
// tables whenever the language changes or hints are switched on or off.

#include "text/MessageIds.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {

struct ControlCaption
{
    std::string_view objectName;
    MessageId id;
};

struct ControlHint
{
    std::string_view objectName;
    MessageId id;
    std::optional<MessageId> suffix; // appended; its text begins with a line break
};

// Every caption of the main window taken from the message table (the archive-type boxes keep
// ".lzh" ... ".7z" in both languages and are not listed).
std::span<const ControlCaption> mainWindowCaptions();

// The hints shown while "Show hints" is on.
std::span<const ControlHint> mainWindowHints();

// The one hint shown whether hints are on or off: the explanation of the archive modes.
inline constexpr std::string_view kAlwaysHintedControl = "JoukenSetsumei";
inline constexpr MessageId kAlwaysHintedMessage = MessageId::kArchiveCompareHint;

// A hint's text in the language in force, with its suffix and with "\r\n" line ends made "\n".
std::string hintText(const ControlHint& hint);

// The check boxes whose English captions need two lines: they wrap exactly in English.
bool wrapsInEnglish(std::string_view objectName);

} // namespace vesk
