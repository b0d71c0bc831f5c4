#pragma once

// Texts as the windows show them. The program's own texts are UTF-8 and the paths it handles
// are the bytes the file system holds; a QString is made from them for display only and is
// never turned back into a path (a byte that is not UTF-8 would come back as U+FFFD).

#include "text/MessageIds.h"

#include <QString>

#include <string_view>

namespace vesk {

inline QString displayText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The message table's text in the language in force.
QString uiMessage(MessageId id);

} // namespace vesk
