/*
 * Fetches a message's UTF-8 text and makes it a display QString.
 */
#include "ui/DisplayText.h"

#include "text/Messages.h"

namespace vesk {

QString uiMessage(MessageId id)
{
    return displayText(messageText(id));
}

} // namespace vesk
