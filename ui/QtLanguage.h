#pragma once

// Qt's own texts (the standard buttons of message boxes and dialogs: Yes, No, Cancel, OK) in the
// language in force: Qt's Japanese translation is installed while Japanese is chosen, when the
// system has it (Debian's qt6-translations-l10n), and removed again for English.

namespace vesk {

void applyQtLanguage();

} // namespace vesk
