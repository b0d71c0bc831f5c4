/*
 * Widget tests for the add-folder dialog and the about box. They check object names and texts,
 * retranslation, the refusal box at the computer level, choosing a folder with Add or a double
 * click, and scaling to 150 % and back. Modal message boxes are answered from a polling timer in
 * BoxAnswerer. Double clicks are sent as the full sequence of raw mouse events with spaced
 * timestamps.
 */
#include "tests/support/TempTree.h"
#include "text/Messages.h"
#include "ui/AboutBox.h"
#include "ui/AddFolderDialog.h"
#include "ui/DirListBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace vesk {

using test::TempTree;

namespace {

QString message(MessageId id)
{
    return QString::fromStdString(messageText(id));
}

std::string folder(const TempTree& tree, const std::string& rel)
{
    const std::string path = tree.path(rel);
    // Drops one trailing slash, since the dialog reports chosen folders without it.
    return path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

// What the message box that came up said.
struct SeenBox
{
    QString title;
    QString text;
    // Counts the boxes seen, so a test can require exactly one.
    int count = 0;
};

// Answers every message box that comes up while `scope` runs by clicking its only button.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(SeenBox& seen)
    {
        // Every 10 ms the active modal widget is checked; if it is a visible message box, its
        // title and text are recorded and its Ok button is clicked. The timer dies with the
        // answerer, so answering stops at the end of its scope.
        QObject::connect(&m_timer, &QTimer::timeout, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                seen.title = box->windowTitle();
                seen.text = box->text();
                ++seen.count;
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// A real double click as the system delivers it: press, release, press, double click, release.
// `clock` keeps the timestamps of successive double clicks far apart.
void doubleClick(QWidget* widget, QPoint pos, quint64& clock)
{
    const auto send = [&](QEvent::Type type, quint64 time) {
        // Release events report no buttons held, and the others report the left button held.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(
            type, pos, widget->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, clock);
    send(QEvent::MouseButtonRelease, clock + 20);
    send(QEvent::MouseButtonPress, clock + 60);
    send(QEvent::MouseButtonDblClick, clock + 60);
    send(QEvent::MouseButtonRelease, clock + 80);
    // The big jump keeps the next call's first press from pairing with this call's clicks as
    // another double click.
    clock += 100000;
}

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT

private:
    static QPoint rowCentre(DirListBox* list, int row)
    {
        // The centre of the row's rectangle in viewport coordinates, where the mouse events are
        // sent.
        return list->visualRect(list->model()->index(row, 0)).center();
    }

private slots:
    void addFolderDialogParts()
    {
        AddFolderDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("TDir_F"));
        QVERIFY(dialog.findChild<DirListBox*>(QStringLiteral("DirListBox1")));
        QCOMPARE(dialog.windowTitle(), message(MessageId::kAddFolderTitle));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"));
        auto* back = dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"));
        QVERIFY(ok && back);
        QCOMPARE(ok->text(), message(MessageId::kAddButton));

        const Language before = currentLanguage();
        setCurrentLanguage(before == Language::English ? Language::Japanese : Language::English);
        dialog.retranslate();
        QCOMPARE(back->text(), message(MessageId::kBackButton));
        // Row 0 of the folder list is the computer level, and its text is retranslated too.
        QCOMPARE(dialog.folderList()->model()->index(0, 0).data().toString(),
                 message(MessageId::kMyComputer));
        // The language is restored so later slots start from the same state.
        setCurrentLanguage(before);
    }

    void addAtTheComputerLevelIsRefusedAndBackChoosesNothing()
    {
        AddFolderDialog dialog;
        // An empty start folder puts the dialog at the computer level, which Add must refuse.
        dialog.setStartFolder("");
        dialog.show();
        SeenBox seen;
        {
            // The braces limit the answerer's timer to the click that raises the box.
            BoxAnswerer answerer(seen);
            dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        }
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("VeskWin"));
        QCOMPARE(seen.text, message(MessageId::kCannotAddMyComputer));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.chosenFolder(), std::string());

        dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.chosenFolder(), std::string());
    }

    void addChoosesTheCurrentFolderUntilShownAgain()
    {
        TempTree tree;
        tree.mkdir("a");
        AddFolderDialog dialog;
        dialog.setStartFolder(tree.path("a"));
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenFolder(), folder(tree, "a"));
        // Showing the dialog again clears the previous choice.
        dialog.show();
        QCOMPARE(dialog.chosenFolder(), std::string());
    }

    void doubleClickChoosesOnlyTheFolderItStayedOn()
    {
        TempTree tree;
        tree.mkdir("a/b");
        AddFolderDialog dialog;
        dialog.setStartFolder(tree.path("a"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        DirListBox* list = dialog.folderList();
        // The subfolder b is the last row under the chain from the top down to a.
        const int subfolderRow = list->model()->rowCount() - 1;
        quint64 clock = 1000000;

        // The first click opens b; the dialog stays.
        doubleClick(list->viewport(), rowCentre(list, subfolderRow), clock);
        QCOMPARE(list->directory(), folder(tree, "a/b"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.chosenFolder(), std::string());

        // b is now current on the same row; a double click on it chooses it.
        QCOMPARE(list->currentIndex().row(), subfolderRow);
        doubleClick(list->viewport(), rowCentre(list, subfolderRow), clock);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenFolder(), folder(tree, "a/b"));
    }

    void scaleDialogAndBack()
    {
        AddFolderDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.folderList();
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"));
        auto* back = dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"));
        // The design at 100 %, as laid out.
        QCOMPARE(dialog.size(), QSize(221, 233));
        QCOMPARE(list->geometry(), QRect(4, 4, 213, 193));
        QCOMPARE(ok->geometry(), QRect(60, 204, 75, 25));
        QCOMPARE(back->geometry(), QRect(140, 204, 75, 25));
        // Rows are at least 18 px high, or the font's height when that is more.
        QCOMPARE(list->itemHeight(), std::max(18, list->fontMetrics().height()));
        // The chain shows from its top: row 0 above the current folder.
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(0, 0))));
        const QFont font = dialog.font();
        const int itemHeight = list->itemHeight();

        dialog.scaleDialog(150);
        QCOMPARE(dialog.dialogZoom(), 150);
        // 221 × 1.5 = 331.5 and 233 × 1.5 = 349.5 round up to 332 × 350. The 75 × 25 button
        // becomes 113 × 38 the same way.
        QCOMPARE(dialog.size(), QSize(332, 350));
        QCOMPARE(ok->size(), QSize(113, 38));
        QCOMPARE(list->zoom(), 150);
        QCOMPARE(list->font().pointSizeF(), font.pointSizeF() * 1.5);
        QVERIFY(list->itemHeight() > itemHeight);

        dialog.scaleDialog(100);
        // Going back to 100 % must restore the exact design geometry, fonts, row height and 16 ×
        // 16 icons, not an approximation.
        QCOMPARE(dialog.size(), QSize(221, 233));
        QCOMPARE(dialog.font(), font);
        QCOMPARE(list->font(), font);
        QCOMPARE(list->geometry(), QRect(4, 4, 213, 193));
        QCOMPARE(ok->geometry(), QRect(60, 204, 75, 25));
        QCOMPARE(list->itemHeight(), itemHeight);
        QCOMPARE(list->iconSize(), QSize(16, 16));
    }

    void aboutBox()
    {
        AboutBox box;
        QCOMPARE(box.objectName(), QStringLiteral("TVer_Info_F"));
        QCOMPARE(box.windowTitle(), message(MessageId::kAboutTitle));
        const auto label = [&](const char* name) {
            return box.findChild<QLabel*>(QString::fromLatin1(name));
        };
        QCOMPARE(label("Label1")->text(), QStringLiteral("VeskWin"));
        QCOMPARE(label("Label2")->text(), QStringLiteral("Ver2.0"));
        QCOMPARE(label("Label4")->text(), message(MessageId::kAuthorLine));
        QVERIFY(label("Label2")->font().bold());
        QCOMPARE(label("Label2")->font().pixelSize(), 16);
        QCOMPARE(label("Label4")->font().pixelSize(), 12);

        box.show();
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("OkBtn"));
        QCOMPARE(ok->text(), message(MessageId::kOkButton));
        ok->click();
        QVERIFY(!box.isVisible());
        // Clicking OK accepts and hides the box.
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
};

} // namespace vesk

QTEST_MAIN(vesk::DialogsTest)
#include "DialogsTest.moc"
