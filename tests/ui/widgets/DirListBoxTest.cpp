/*
 * Drives a DirListBox against real folders made by TempTree, checking the rows it lists, which row
 * is current, how clicks, keys and signals move it between folders, when it shows a hint, how it
 * scales with zoom and how it shortens the folder shown in a label. Most tests build a shown box
 * with shownBox so that visualRect, mouse clicks and tooltips work on laid-out rows. rowOf and
 * centreOf then turn a folder name into a row and a point to click. The folder helper strips the
 * trailing slash so TempTree paths compare equal to what directory() and itemPath() return.
 */
#include "ui/DirListBox.h"

#include "model/CompareJob.h"
#include "tests/support/TempTree.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace vesk {

using test::TempTree;

class DirListBoxTest : public QObject
{
    Q_OBJECT

private:
    // The tree's folder path without the trailing "/".
    static std::string folder(const TempTree& tree, const std::string& rel)
    {
        const std::string path = tree.path(rel);
        return path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    }

    // Shows the box and waits until it is exposed, so rows have real geometry for visualRect and
    // mouse events; if exposure times out the test only warns and carries on.
    static std::unique_ptr<DirListBox> shownBox(int width = 300)
    {
        auto box = std::make_unique<DirListBox>();
        box->resize(width, 400);
        box->show();
        if (!QTest::qWaitForWindowExposed(box.get())) {
            qWarning("the box was not exposed");
        }
        return box;
    }

    // Returns the first row whose column-0 text equals text, or -1 when no row matches, so callers
    // can also check that a folder is absent.
    static int rowOf(const DirListBox& box, const QString& text)
    {
        const QAbstractItemModel* model = box.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == text) {
                return row;
            }
        }
        return -1;
    }

    static QPoint centreOf(const DirListBox& box, int row)
    {
        return box.visualRect(box.model()->index(row, 0)).center();
    }

    // Sends a tooltip request for the row; true when the box showed its hint.
    static bool askHint(DirListBox& box, int row)
    {
        const QPoint pos = centreOf(box, row);
        // The event goes to the viewport with the row centre in viewport coordinates, the same
        // frame visualRect uses.
        QHelpEvent event(QEvent::ToolTip, pos, box.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(box.viewport(), &event);
        return event.isAccepted();
    }

private slots:
    void startsAtTheRootWithTheCurrentRowSelected()
    {
        DirListBox box;
        // A fresh box opens at the root; its current row is 1 because row 0 is the Computer level
        // and row 1 is the root.
        QCOMPARE(box.directory(), std::string("/"));
        QCOMPARE(box.currentIndex().row(), 1);

        TempTree tree;
        tree.mkdir("a/b").mkdir("a/c");
        QSignalSpy changed(&box, &DirListBox::directoryChanged);
        box.setDirectory(tree.path("a"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.directory(), folder(tree, "a"));
        // Rows at a folder end with the folders inside it: with a holding b and c, rows-2 is b,
        // rows-1 is c and rows-3 is a itself, the current row; one past the last row gives an
        // empty path.
        const int rows = box.model()->rowCount();
        QCOMPARE(box.model()->index(rows - 2, 0).data().toString(), QStringLiteral("b"));
        QCOMPARE(box.model()->index(rows - 1, 0).data().toString(), QStringLiteral("c"));
        QCOMPARE(box.currentIndex().row(), rows - 3);
        QCOMPARE(box.itemPath(rows - 1), folder(tree, "a/c"));
        QCOMPARE(box.itemPath(rows), std::string());
    }

    void currentRowStaysInView()
    {
        TempTree tree;
        tree.mkdir("a/b/c/d/e/f/g/h/i/j/k/l/m/n");
        auto box = shownBox();
        // The box is shrunk before the deep folder is opened, so the current row, far down the
        // chain of ancestors, has to be scrolled to.
        box->resize(300, 100);
        box->setDirectory(tree.path("a/b/c/d/e/f/g/h/i/j/k/l/m"));
        const QRect current = box->visualRect(box->currentIndex());
        QVERIFY(box->viewport()->rect().contains(current));
        // A later resize must also keep the current row in view, not only setDirectory.
        box->resize(300, 90);
        QVERIFY(box->viewport()->rect().contains(box->visualRect(box->currentIndex())));
    }

    void clickEntersTheRowAfterThePress()
    {
        TempTree tree;
        tree.mkdir("a/b").mkdir("a/c");
        auto box = shownBox();
        box->setDirectory(tree.path("a"));
        std::string atPress = "(none)";
        // rowPressed fires before the click changes the folder, so atPress records the folder
        // shown at the press, a, not a/c.
        connect(box.get(), &DirListBox::rowPressed, [&] { atPress = box->directory(); });
        QSignalSpy changed(box.get(), &DirListBox::directoryChanged);

        QTest::mouseClick(
            box->viewport(), Qt::LeftButton, {}, centreOf(*box, rowOf(*box, QStringLiteral("c"))));
        QCOMPARE(atPress, folder(tree, "a"));
        QCOMPARE(box->directory(), folder(tree, "a/c"));
        QCOMPARE(changed.count(), 1);

        // Row 0 leads to the Computer level.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, centreOf(*box, 0));
        QCOMPARE(box->directory(), std::string());
    }

    void arrowsSelectAndEnterMoves()
    {
        TempTree tree;
        tree.mkdir("a/b").mkdir("a/c");
        auto box = shownBox();
        box->setDirectory(tree.path("a"));
        QSignalSpy changed(box.get(), &DirListBox::directoryChanged);

        // Down only moves the selection to the next row; the folder changes, and directoryChanged
        // fires, only on Return or the keypad Enter.
        QTest::keyClick(box.get(), Qt::Key_Down);
        QCOMPARE(box->directory(), folder(tree, "a"));
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(box.get(), Qt::Key_Return);
        QCOMPARE(box->directory(), folder(tree, "a/b"));
        QCOMPARE(changed.count(), 1);
        QTest::keyClick(box.get(), Qt::Key_Up);
        QTest::keyClick(box.get(), Qt::Key_Enter);
        QCOMPARE(box->directory(), folder(tree, "a"));
    }

    void hintOnlyForARowThatDoesNotFit()
    {
        TempTree tree;
        // At a width of 200 the 120-character name cannot fit its row while "short" can; the third
        // name starts with markup.
        const QString longName = QString(120, QLatin1Char('L'));
        tree.mkdir("short")
            .mkdir(longName.toStdString())
            .mkdir("<b>tagged " + longName.toStdString());
        auto box = shownBox(200);
        box->setDirectory(tree.path(""));

        QVERIFY(!askHint(*box, rowOf(*box, QStringLiteral("short"))));
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(askHint(*box, rowOf(*box, longName)));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), longName);
        // A name that looks like markup is shown as its characters.
        QVERIFY(askHint(*box, rowOf(*box, "<b>tagged " + longName)));
        // The hint text is escaped, so the tag arrives as &lt;b&gt; instead of making the name
        // bold.
        QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;tagged")));
        // A row that fits still refuses a hint while another hint is on screen.
        QVERIFY(!askHint(*box, rowOf(*box, QStringLiteral("short"))));
        // Hiding the tip keeps it from carrying into later tests that read QToolTip state.
        QToolTip::hideText();
    }

    void nonUtf8NameKeepsItsBytes()
    {
        TempTree tree;
        // The test names this a non-UTF-8 name; it must reach itemPath and directory() byte for
        // byte.
        const std::string name = "bad\xff\xfe";
        tree.mkdir(name + "/inner");
        auto box = shownBox();
        box->setDirectory(tree.path(""));
        // The tree root holds one folder, so that folder is the last row.
        const int row = box->model()->rowCount() - 1;
        QCOMPARE(box->itemPath(row), folder(tree, name));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, centreOf(*box, row));
        QCOMPARE(box->directory(), folder(tree, name));
        QCOMPARE(box->itemPath(box->model()->rowCount() - 1), folder(tree, name + "/inner"));
    }

    void hiddenFoldersFollowTheMask()
    {
        TempTree tree;
        tree.mkdir(".hidden").mkdir("shown");
        DirListBox box;
        box.setDirectory(tree.path(""));
        QVERIFY(rowOf(box, QStringLiteral(".hidden")) > 0);
        QSignalSpy changed(&box, &DirListBox::directoryChanged);
        // With only kAttrBase set, hidden folders are no longer listed; the box reloads its rows
        // and signals once.
        box.setFolderAttributes(kAttrBase);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.folderAttributes(), int(kAttrBase));
        QCOMPARE(rowOf(box, QStringLiteral(".hidden")), -1);
        QVERIFY(rowOf(box, QStringLiteral("shown")) > 0);
    }

    void zoomScalesAndRestores()
    {
        auto box = shownBox();
        const QModelIndex first = box->model()->index(0, 0);
        const int height = box->visualRect(first).height();
        // At zoom 100 icons are 16 pixels and a row is the larger of the font height and 18; each
        // row spans the whole viewport width.
        QCOMPARE(box->iconSize(), QSize(16, 16));
        QCOMPARE(height, std::max(box->fontMetrics().height(), 18));
        QCOMPARE(box->visualRect(first).width(), box->viewport()->width());

        // Zoom 150 scales both: 16 × 1.5 = 24 pixel icons and 18 × 1.5 = 27 pixel minimum rows.
        box->setZoom(150);
        QCOMPARE(box->zoom(), 150);
        QCOMPARE(box->iconSize(), QSize(24, 24));
        QCOMPARE(box->visualRect(box->model()->index(0, 0)).height(),
                 std::max(box->fontMetrics().height(), 27));
        // The text of a row at level 2 starts 2 × 6 + 3 + 24 + 6 pixels in.
        QCOMPARE(box->textRect(QRect(0, 0, 300, 27), 2).left(), 45);

        box->setZoom(100);
        QCOMPARE(box->iconSize(), QSize(16, 16));
        QCOMPARE(box->visualRect(box->model()->index(0, 0)).height(), height);
        // A zoom above the limit is clamped: 500 becomes 200.
        box->setZoom(500);
        QCOMPARE(box->zoom(), 200);
    }

    void labelShowsTheFolderShortened()
    {
        TempTree tree;
        // Two 80-character components and a last one with markup make a path far wider than the
        // 120-pixel label.
        const std::string deep = std::string(80, 'x') + "/" + std::string(80, 'y') + "/<i>z";
        tree.mkdir(deep);
        DirListBox box;
        QLabel label;
        label.resize(120, 20);
        box.setDirLabel(&label);
        // Set before any folder is opened, the label shows the root.
        QCOMPARE(label.text(), QStringLiteral("/"));
        box.setDirectory(tree.path(deep));
        // The shortened text keeps the last component and replaces part of the path with an
        // ellipsis (U+2026); plain-text format keeps <i> from being read as markup.
        QVERIFY(label.text().contains(QChar(0x2026)));
        QVERIFY(label.text().endsWith(QStringLiteral("<i>z")));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= 120);
    }
};

} // namespace vesk

QTEST_MAIN(vesk::DirListBoxTest)
#include "DirListBoxTest.moc"
