/*
 * Tests the dialog that asks which copy of an equal pair to delete. It checks the answer given by
 * keys, buttons and closing, the default focus, cancelling when deleted while shown, the shown
 * texts, widening to fit a long folder, and retranslation. ask() runs a modal loop, so WhenShown
 * acts from a timer inside that loop. The buttons and labels are found by object name.
 */
#include "ui/DeleteDialog.h"

#include "model/TimeText.h"
#include "text/Messages.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace vesk {

namespace {

DeleteChoice sampleChoice()
{
    DeleteChoice choice;
    choice.keepName = "photo.jpg";
    choice.keepFolder = "/home/user/pictures/";
    choice.deleteName = "photo.jpg";
    choice.deleteFolder = "/media/usb/backup/";
    choice.keepTime = localFileTime(1704445387, 0, 0); // 2024/01/05 09:03:07
    // 61 seconds later, so the lower date reads 09:04:08 while the upper one reads 09:03:07.
    choice.deleteTime = localFileTime(1704445387 + 61, 0, 0);
    return choice;
}

// Does `action` to the dialog once it is up, from inside its modal loop.
class WhenShown
{
public:
    WhenShown(DeleteDialog& dialog, std::function<void(DeleteDialog&)> action)
    {
        // The timer keeps firing every 10 ms; m_done makes the action run only once, at the first
        // tick after the dialog is visible. The lambda holds this and the dialog by reference, so
        // both must outlive ask().
        QObject::connect(&m_timer, &QTimer::timeout, [this, &dialog, action] {
            if (dialog.isVisible() && !m_done) {
                m_done = true;
                action(dialog);
            }
        });
        m_timer.start(10);
    }
    bool done() const { return m_done; }

private:
    QTimer m_timer;
    bool m_done = false;
};

QPushButton* button(DeleteDialog& dialog, const char* name)
{
    // Returns null when no child has that name.
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

QLabel* label(DeleteDialog& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(QString::fromLatin1(name));
}

void keyToFocus(DeleteDialog& dialog, Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    // Sends the key where a user's keystroke would land, the focused widget, falling back to the
    // dialog when nothing has focus.
    QTest::keyClick(target ? target : &dialog, key);
}

} // namespace

class DeleteDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { setCurrentLanguage(Language::English); }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter keeps both") << "Enter" << int(WhichToDelete::Neither);
        // Two Tabs then Enter still answer Neither, as the row's name says.
        QTest::newRow("Tab never leaves Keep both") << "Tab Enter" << int(WhichToDelete::Neither);
        QTest::newRow("Esc cancels") << "Esc" << int(WhichToDelete::CancelRun);
        QTest::newRow("closing cancels") << "close" << int(WhichToDelete::CancelRun);
        // The upper Delete answers KeepCopy and the lower Delete answers DeleteCopy.
        QTest::newRow("upper Delete") << "DelBtn1" << int(WhichToDelete::KeepCopy);
        QTest::newRow("lower Delete") << "DelBtn2" << int(WhichToDelete::DeleteCopy);
        QTest::newRow("Keep both") << "NoBtn" << int(WhichToDelete::Neither);
        QTest::newRow("Cancel") << "CancelBtn" << int(WhichToDelete::CancelRun);
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        DeleteDialog dialog;
        QWidget* focused = nullptr;
        WhenShown when(dialog, [&](DeleteDialog& d) {
            QVERIFY(QTest::qWaitForWindowActive(&d));
            // Focus is taken before any key, so the later check proves NoBtn is the default focus,
            // not where the keys left it.
            focused = QApplication::focusWidget();
            if (how == QLatin1String("Enter")) {
                keyToFocus(d, Qt::Key_Return);
            } else if (how == QLatin1String("Tab Enter")) {
                keyToFocus(d, Qt::Key_Tab);
                keyToFocus(d, Qt::Key_Tab);
                keyToFocus(d, Qt::Key_Return);
            } else if (how == QLatin1String("Esc")) {
                keyToFocus(d, Qt::Key_Escape);
            } else if (how == QLatin1String("close")) {
                d.close();
            } else {
                button(d, how.toLatin1().constData())->click();
            }
        });
        // Blocks in the modal loop until the timer's action answers it.
        const WhichToDelete result = dialog.ask(sampleChoice());
        QVERIFY(when.done());
        QCOMPARE(focused, button(dialog, "NoBtn"));
        QCOMPARE(int(result), answer);
        // Every way of answering also hides the dialog.
        QVERIFY(!dialog.isVisible());
    }

    void aDialogDeletedWhileShownCancels()
    {
        // The QPointer turns null once the dialog is destroyed, so the lambda and the final check
        // can tell.
        QPointer<DeleteDialog> dialog = new DeleteDialog;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (dialog && dialog->isVisible()) {
                // Stopping first makes the deletion happen once; deleteLater takes effect inside
                // ask()'s own loop, which must then return CancelRun.
                timer.stop();
                dialog->deleteLater();
            }
        });
        timer.start(10);
        QCOMPARE(int(dialog->ask(sampleChoice())), int(WhichToDelete::CancelRun));
        QVERIFY(dialog.isNull());
    }

    void showsBothCopies()
    {
        DeleteDialog dialog;
        DeleteChoice choice = sampleChoice();
        choice.deleteName = "bad\xff.jpg"; // not UTF-8: shown with a replacement character
        dialog.setChoice(choice);
        QCOMPARE(label(dialog, "Fname1")->text(), QStringLiteral("photo.jpg"));
        QCOMPARE(label(dialog, "Dname1")->text(), QStringLiteral("/home/user/pictures/"));
        QCOMPARE(label(dialog, "Date1")->text(), QStringLiteral("2024/01/05 09:03:07"));
        // The byte 0xFF is not valid UTF-8 and turns into one U+FFFD character.
        QCOMPARE(label(dialog, "Fname2")->text(), QString::fromUtf8("bad\uFFFD.jpg"));
        QCOMPARE(label(dialog, "Dname2")->text(), QStringLiteral("/media/usb/backup/"));
        QCOMPARE(label(dialog, "Date2")->text(), QStringLiteral("2024/01/05 09:04:08"));
    }

    void aWideFolderWidensTheDialog()
    {
        DeleteDialog dialog;
        dialog.setChoice(sampleChoice());
        auto* upperFrame = dialog.findChild<QFrame*>(QStringLiteral("Bevel1"));
        auto* lowerFrame = dialog.findChild<QFrame*>(QStringLiteral("Bevel2"));
        QVERIFY(upperFrame && lowerFrame);
        // At the design width of 360, the frames sit 4 px from each side (360 - 8 = 352). NoBtn is
        // at 180 - 75 - 20 = 85, CancelBtn at 180 + 20 = 200, and DelBtn1 at 180 - 65 / 2 = 148.
        QCOMPARE(dialog.size(), QSize(360, 353));
        QCOMPARE(upperFrame->geometry(), QRect(4, 36, 352, 137));
        QCOMPARE(lowerFrame->geometry(), QRect(4, 180, 352, 137));
        QCOMPARE(button(dialog, "NoBtn")->geometry(), QRect(85, 324, 75, 25));
        QCOMPARE(button(dialog, "CancelBtn")->geometry(), QRect(200, 324, 75, 25));
        QCOMPARE(button(dialog, "DelBtn1")->geometry(), QRect(148, 144, 65, 25));

        DeleteChoice wide = sampleChoice();
        wide.deleteFolder = "/media/usb/" + std::string(120, 'W') + "/";
        dialog.setChoice(wide);
        QLabel* folder = label(dialog, "Dname2");
        const int textWidth = folder->width();
        QVERIFY(textWidth > 340);
        // The widened dialog is the folder label's width plus 20, and everything below re-centres
        // on half of it with the same rules as at 360.
        const int width = textWidth + 20;
        QCOMPARE(dialog.size(), QSize(width, 353));
        QCOMPARE(upperFrame->width(), width - 8);
        QCOMPARE(lowerFrame->width(), width - 8);
        QCOMPARE(folder->x(), width / 2 - textWidth / 2);
        for (const char* name : {"Label5", "Fname1", "Dname1", "Date2"}) {
            QLabel* centred = label(dialog, name);
            QCOMPARE(centred->x(), width / 2 - centred->width() / 2);
        }
        QCOMPARE(button(dialog, "DelBtn2")->x(), width / 2 - 65 / 2);
        QCOMPARE(button(dialog, "NoBtn")->x(), width / 2 - 75 - 20);
        QCOMPARE(button(dialog, "CancelBtn")->x(), width / 2 + 20);

        // A wide time does not count; the next pair brings the design width back.
        dialog.setChoice(sampleChoice());
        // Setting an ordinary choice shrinks back to exactly 360, so the width is worked out
        // afresh each time.
        QCOMPARE(dialog.width(), 360);
    }

    void texts_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int(Language::English);
        QTest::newRow("Japanese") << int(Language::Japanese);
    }

    void texts()
    {
        QFETCH(int, language);
        // Made in the other language, then switched.
        setCurrentLanguage(Language(language) == Language::English ? Language::Japanese
                                                                   : Language::English);
        DeleteDialog dialog;
        setCurrentLanguage(Language(language));
        dialog.retranslate();
        const auto expected = [&](MessageId id) {
            const std::string_view text = messageTextIn(Language(language), id);
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        };
        QCOMPARE(dialog.windowTitle(), expected(MessageId::kConfirmDelete));
        const std::pair<const char*, MessageId> labels[] = {
            {"Label5", MessageId::kComparedEqual},
            {"Label6", MessageId::kWhichToDelete},
            {"Label1", MessageId::kFolderLabel},
            {"Label2", MessageId::kFolderLabel},
            {"Label3", MessageId::kFileLabel},
            {"Label4", MessageId::kFileLabel},
            {"Label7", MessageId::kModifiedLabel},
            {"Label8", MessageId::kModifiedLabel},
        };
        for (const auto& [name, id] : labels) {
            QCOMPARE(label(dialog, name)->text(), expected(id));
        }
        const std::pair<const char*, MessageId> buttons[] = {
            {"DelBtn1", MessageId::kDeleteButton},
            {"DelBtn2", MessageId::kDeleteButton},
            {"NoBtn", MessageId::kKeepBoth},
            {"CancelBtn", MessageId::kCancel},
        };
        for (const auto& [name, id] : buttons) {
            QCOMPARE(button(dialog, name)->text(), expected(id));
        }
        // The headings are centred for their new widths.
        QLabel* question = label(dialog, "Label6");
        // Label6's new text has a new width, so its x must be recomputed to stay centred.
        QCOMPARE(question->x(), dialog.width() / 2 - question->width() / 2);
    }
};

} // namespace vesk

// Builds main for this QObject with a QApplication. The moc include supplies the meta-object code
// for the Q_OBJECT class defined in this file.
QTEST_MAIN(vesk::DeleteDialogTest)
#include "DeleteDialogTest.moc"
