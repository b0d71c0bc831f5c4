/*
 * Tests the size and mask filters at two levels: SizeValidator and MaskValidator on their own
 * through validate and fixup, and line edits with the filters installed, fed by typed keys,
 * clipboard pastes, input-method commits and the context menu's paste. The tests expect the size
 * filter to let through at most twelve ASCII digits, and the mask filter to refuse eight
 * characters while keeping everything else, non-ASCII text included. The helpers type,
 * pasteWithKeys and commitFromInputMethod each send text the way its source would, so the filters
 * are checked on each route by which text enters an edit.
 */
#include "ui/KeyValidators.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace vesk {

class KeyValidatorsTest : public QObject
{
    Q_OBJECT

private:
    // The two kinds of edit, each with its filter, in a window that has the focus.
    struct Edits
    {
        // window is declared before the edits, so it already exists when they are created as its
        // children; the object names are those of the main window's minimum-size and side-1 mask
        // fields.
        Edits()
        {
            size->setObjectName(QStringLiteral("SizeMin"));
            mask->setObjectName(QStringLiteral("Fmask1"));
            installSizeFilter(size);
            installMaskFilter(mask);
            window.show();
        }
        QWidget window;
        QLineEdit* size = new QLineEdit(&window);
        QLineEdit* mask = new QLineEdit(&window);
    };

    // Types the text key by key (QTest::keyClicks knows ASCII keys only).
    static void type(QLineEdit* edit, const QString& text)
    {
        for (const QChar c : text) {
            // ASCII goes through keyClick; any other character is sent as a Key_unknown event
            // carrying the character as its text, which the line edit inserts.
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QTest::sendKeyEvent(
                    QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

    static void commitFromInputMethod(QLineEdit* edit, const QString& text)
    {
        // An input method hands over finished text as a commit string with no key events, so the
        // filter has to handle this event as well.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(edit, &event);
    }

    static void pasteWithKeys(QLineEdit* edit, const QString& text)
    {
        // This replaces the text on the system clipboard.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    void validatorsRefuseTextWithARefusedCharacter_data()
    {
        QTest::addColumn<bool>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("fixed");

        QTest::newRow("size digits") << true << "0123" << true << "0123";
        QTest::newRow("size empty") << true << "" << true << "";
        QTest::newRow("size 12 digits") << true << "999999999999" << true << "999999999999";
        // Thirteen digits are refused, and fixup keeps the first twelve.
        QTest::newRow("size 13 digits") << true << "1234567890123" << false << "123456789012";
        QTest::newRow("size letters and signs") << true << "-1 2k" << false << "12";
        // Full-width digits are not ASCII digits, so fixup removes every one of them.
        QTest::newRow("size wide digits") << true << "１２" << false << "";
        QTest::newRow("mask wildcards") << false << "*.jpg;?.png" << true << "*.jpg;?.png";
        QTest::newRow("mask non-ASCII") << false << "写真*.JPG" << true << "写真*.JPG";
        // The eight refused characters are space, double quote, comma, slash, colon, less-than,
        // greater-than and backslash; fixup removes them and keeps the rest.
        QTest::newRow("mask the eight") << false << "a b\"c,d/e:f<g>h\\i" << false << "abcdefghi";
    }

    void validatorsRefuseTextWithARefusedCharacter()
    {
        QFETCH(bool, size);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, fixed);
        SizeValidator sizeValidator;
        MaskValidator maskValidator;
        // The cast gives both arms of the conditional one type, so either validator is used
        // through QValidator.
        QValidator& validator = size ? static_cast<QValidator&>(sizeValidator) : maskValidator;
        QString input = text;
        int pos = 0;
        // Checking both outcomes rules out Intermediate: a valid text must be Acceptable and an
        // invalid one must be Invalid.
        QCOMPARE(validator.validate(input, pos) == QValidator::Acceptable, valid);
        QCOMPARE(validator.validate(input, pos) == QValidator::Invalid, !valid);
        validator.fixup(input);
        QCOMPARE(input, fixed);
    }

    void typedCharactersThatDoNotBelongAreDiscarded()
    {
        Edits edits;
        // The letter, the space, the minus, the dot and the wide digit are dropped: "1a2 3-4.５"
        // leaves 1234.
        type(edits.size, QStringLiteral("1a2 3-4.５"));
        QCOMPARE(edits.size->text(), QStringLiteral("1234"));
        QTest::keyClicks(edits.size, QStringLiteral("56789012"));
        QCOMPARE(edits.size->text(), QStringLiteral("123456789012"));
        // A thirteenth digit is dropped.
        QTest::keyClicks(edits.size, QStringLiteral("3"));
        QCOMPARE(edits.size->text(), QStringLiteral("123456789012"));
        // Backspace still works, and a digit fits again.
        QTest::keyClick(edits.size, Qt::Key_Backspace);
        QTest::keyClicks(edits.size, QStringLiteral("7"));
        QCOMPARE(edits.size->text(), QStringLiteral("123456789017"));

        // Space, quote, comma, slash, colon, the angle brackets and backslash are dropped, while
        // the non-ASCII characters pass.
        type(edits.mask, QStringLiteral("*.j p\"g,;/?:<写>\\真"));
        QCOMPARE(edits.mask->text(), QStringLiteral("*.jpg;?写真"));
    }

    void pasteAndInputMethodCommitsAreFiltered()
    {
        Edits edits;
        pasteWithKeys(edits.size, QStringLiteral("12a34"));
        QCOMPARE(edits.size->text(), QStringLiteral("1234"));
        // Only as many digits as there is room for.
        pasteWithKeys(edits.size, QStringLiteral("5 678 901 234"));
        // Of the ten digits pasted, only 56789012 fit after 1234, filling the twelve places.
        QCOMPARE(edits.size->text(), QStringLiteral("123456789012"));
        // A paste over a selection replaces it.
        edits.size->setSelection(0, 4);
        pasteWithKeys(edits.size, QStringLiteral("x9x"));
        // The selected 1234 is replaced by the one digit 9, and the cursor stays right after it.
        QCOMPARE(edits.size->text(), QStringLiteral("956789012"));

        pasteWithKeys(edits.mask, QStringLiteral("a b.txt"));
        QCOMPARE(edits.mask->text(), QStringLiteral("ab.txt"));

        // The wide 3 and the space are dropped, so only 45 goes in.
        commitFromInputMethod(edits.size, QStringLiteral("３4 5"));
        // The commit goes in at the cursor, behind the pasted 9.
        QCOMPARE(edits.size->text(), QStringLiteral("94556789012"));
        // The full-width semicolon passes the mask filter; the space and the ASCII colon do not.
        commitFromInputMethod(edits.mask, QStringLiteral("；写 真:"));
        QCOMPARE(edits.mask->text(), QStringLiteral("ab.txt；写真"));
        // A commit made only of refused characters leaves the text unchanged.
        commitFromInputMethod(edits.mask, QStringLiteral(" "));
        QCOMPARE(edits.mask->text(), QStringLiteral("ab.txt；写真"));
    }

    void theContextMenuPastesFiltered()
    {
        Edits edits;
        // The popup menu needs a shown, exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&edits.window));
        QGuiApplication::clipboard()->setText(QStringLiteral("<c d>.bmp"));
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(2, 2), edits.mask->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(edits.mask, &event);
        // The line edit's menu opens as the active popup; its paste action is found by object name
        // and triggered directly.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        QVERIFY(paste != nullptr);
        paste->trigger();
        // Closing the menu ends the popup before the text is checked.
        menu->close();
        QCOMPARE(edits.mask->text(), QStringLiteral("cd.bmp"));
    }
};

} // namespace vesk

QTEST_MAIN(vesk::KeyValidatorsTest)
#include "KeyValidatorsTest.moc"
