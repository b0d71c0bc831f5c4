/*
 * Installs Qt's Japanese translation while Japanese is the language in force and removes it for
 * English, keeping the one translator and its state in function statics.
 */
#include "ui/QtLanguage.h"

#include "text/Messages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vesk {

void applyQtLanguage()
{
    static QTranslator* japanese = nullptr;
    static bool installed = false;
    const bool wanted = currentLanguage() == Language::Japanese;
    // Calls with the language unchanged return here, so the translator is installed at most once
    // and removed only while installed.
    if (wanted == installed) {
        return;
    }
    if (wanted) {
        if (!japanese) {
            japanese = new QTranslator(QCoreApplication::instance());
            if (!japanese->load(QStringLiteral("qtbase_ja"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                return; // not installed: Qt's English texts stay
            }
        }
        installed = QCoreApplication::installTranslator(japanese);
    } else {
        QCoreApplication::removeTranslator(japanese);
        installed = false;
    }
}

} // namespace vesk
