/*
 * Qt Test cases that drive SameFilesView (and one DiffFilesView case) only through its public
 * calls and named child controls. Each case opens a run with beginRun, feeds pair records with
 * appendPairs and closes it with endRun; only then does it check rows, sorting, the enabled state
 * of commands, deletion, CSV output or file URLs. HandPairs builds records in memory, while
 * TempTree and runListingJob build them from real files. BoxAnswerer clicks through the modal
 * message boxes that the delete command opens.
 */
#include "ui/SameFilesView.h"

#include "engine/CompareEngine.h"
#include "model/CompareJob.h"
#include "tests/support/PairKeepingHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"
#include "ui/DiffFilesView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

namespace vesk {

namespace {

// Searches the whole child tree by objectName. qFatal aborts the entire test run rather than
// failing one case, so a renamed control stops the suite at once.
template <typename T> T* child(const QWidget& view, const char* name)
{
    T* found = view.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no control %s", name);
    }
    return found;
}

// Uses lstat, so a dangling symlink still counts as existing; any stat failure counts as absent.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Pairs of entries made by hand: pair i keeps "/src/k<i>" and deletes "/dst/d<i>", of
// `sizes[i]` bytes; the rows in `mirrors` are mirror pairs.
struct HandPairs
{
    // Kept in deques because emplace_back on a deque never moves earlier elements, so the keep and
    // other pointers stored in each record stay valid as later pairs are added.
    std::deque<FileEntry> entries;
    std::deque<PairRecord> records;

    // Each size adds two entries and one record, so n sizes give 2n entries and n records.
    explicit HandPairs(const std::vector<uint64_t>& sizes, const std::vector<size_t>& mirrors = {})
    {
        for (size_t i = 0; i < sizes.size(); ++i) {
            FileEntry& keep = entries.emplace_back();
            keep.path = "/src/k" + std::to_string(i);
            // 5 is the length of "/src/" and "/dst/". "/src/k3" therefore splits into folder
            // "/src/" and name "k3", the split the tests read back from columns 5 and 0.
            keep.dirLength = 5;
            FileEntry& other = entries.emplace_back();
            other.path = "/dst/d" + std::to_string(i);
            other.dirLength = 5;
            const bool mirror = std::find(mirrors.begin(), mirrors.end(), i) != mirrors.end();
            records.push_back(
                PairRecord{.keep = &keep, .other = &other, .size = sizes[i], .mirrorPair = mirror});
        }
    }
};

// Answers the message boxes the view opens, in order, by clicking the scripted buttons. A box
// beyond the script is answered Cancel (or No) and noted.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> script)
        : m_script(std::move(script))
    {
        // Polls every 10 ms. The timer keeps firing inside the nested event loop that a modal box
        // runs, so boxes are answered while the view's click handler is still blocked.
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start();
    }

    // The text of every box answered, in order.
    QStringList questions;
    // Boxes answered after the script ran out.
    int unexpected = 0;

private:
    void answer()
    {
        // Ignores everything but a visible modal QMessageBox, so a tick with no box open does
        // nothing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        questions << box->text();
        QMessageBox::StandardButton button = QMessageBox::Cancel;
        if (m_script.empty()) {
            ++unexpected;
            // Yes/No boxes have no Cancel button, so these fall back to No.
            if (!box->button(button)) {
                button = QMessageBox::No;
            }
        } else {
            button = m_script.front();
            m_script.pop_front();
        }
        box->button(button)->click();
    }

    std::deque<QMessageBox::StandardButton> m_script;
    QTimer m_timer;
};

// Reads display texts in the order the model currently presents them, which reflects any sort
// applied by the header.
QStringList columnTexts(const QTreeView& tree, int column)
{
    QStringList texts;
    for (int row = 0; row < tree.model()->rowCount(); ++row) {
        texts << tree.model()->index(row, column).data().toString();
    }
    return texts;
}

} // namespace

class SameFilesViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Fixes English so captions such as "Delete" and the message texts compared below match.
    void initTestCase() { setCurrentLanguage(Language::English); }

    void hundredRowsAppendedInOneCallShow()
    {
        SameFilesView view;
        auto* tree = child<QTreeView>(view, "MatchList");
        // The list and its placeholder are pages of one QStackedWidget, so the current page tells
        // which one shows.
        auto* pages = qobject_cast<QStackedWidget*>(tree->parentWidget());
        QSignalSpy inserted(tree->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy counts(&view, &SameFilesView::rowCountChanged);
        CompareJob job;
        // The first argument caps the rows, as the second run with a cap of 60 shows.
        view.beginRun(5000, true, &job);
        QCOMPARE(pages->currentWidget(), child<QWidget>(view, "NoList"));

        std::vector<uint64_t> sizes(100, 4096);
        auto pairs = std::make_unique<HandPairs>(sizes);
        QCOMPARE(view.appendPairs(pairs->records), size_t{100});
        // Freeing the entries here proves the view copied what it needs: the names and folders
        // read below still come out right.
        pairs.reset(); // the rows keep no pointer into the entries
        // One rowsInserted signal for all 100 rows, not one per row.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(tree->model()->rowCount(), 100);
        QCOMPARE(counts.last().at(0).toInt(), 100);
        view.endRun();
        QCOMPARE(pages->currentWidget(), tree);
        QCOMPARE(tree->model()->index(99, 0).data().toString(), QStringLiteral("d99"));
        // 4096 bytes displays as "4KB".
        QCOMPARE(tree->model()->index(0, 3).data().toString(), QStringLiteral("4KB"));
        QCOMPARE(tree->model()->index(0, 5).data().toString(), QStringLiteral("/src/"));

        // A new run empties the list; the limit drops what does not fit.
        view.beginRun(60, true, &job);
        QCOMPARE(tree->model()->rowCount(), 0);
        HandPairs more(sizes);
        // Of 100 offered pairs only 60 fit under the cap. The second call adds none because the
        // list is already full.
        QCOMPARE(view.appendPairs(more.records), size_t{60});
        QCOMPARE(view.appendPairs(more.records), size_t{0});
        QCOMPARE(view.rowCount(), 60);
    }

    void imageClickSwapsOnlyMirrorRows()
    {
        SameFilesView view;
        CompareJob job;
        view.beginRun(100, true, &job);
        // Only pair 0 is a mirror pair.
        HandPairs pairs({10, 20}, {0});
        view.appendPairs(pairs.records);
        view.endRun();
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* tree = child<QTreeView>(view, "MatchList");
        // Lands 8 px into the row, on the decoration; textPoint lands 60 px in, on the name text.
        const auto imagePoint = [&](int row) {
            const QRect rect = tree->visualRect(tree->model()->index(row, 0));
            return QPoint(rect.left() + 8, rect.center().y());
        };
        const auto textPoint = [&](int row) {
            const QRect rect = tree->visualRect(tree->model()->index(row, 0));
            return QPoint(rect.left() + 60, rect.center().y());
        };
        QVERIFY(!tree->model()->index(0, 0).data(Qt::DecorationRole).isNull());

        // Clicking the text only selects; it does not swap.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textPoint(0));
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("d0"));
        // Clicking the icon of a mirror row swaps the sides: the name column shows k0, column 4
        // shows d0, and the victim becomes the /src/ file.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, imagePoint(0));
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("k0"));
        QCOMPARE(tree->model()->index(0, 4).data().toString(), QStringLiteral("d0"));
        QCOMPARE(view.list().row(0).victim.path, std::string("/src/k0"));

        // Row 1 is not a mirror pair, so its icon click changes nothing. DelChg stays disabled
        // until a mirror row is selected.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, imagePoint(1));
        QCOMPARE(tree->model()->index(1, 0).data().toString(), QStringLiteral("d1"));
        QVERIFY(!child<QAction>(view, "DelChg")->isEnabled());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, textPoint(0));
        QVERIFY(child<QAction>(view, "DelChg")->isEnabled());
    }

    void headerClickSortsSizeByValueTwice()
    {
        SameFilesView view;
        CompareJob job;
        view.beginRun(100, true, &job);
        // Sorted by byte value the order is 1, 9 KB, 10 KB, 1000 KB, 2000 MB, that is d3, d2, d0,
        // d4, d1.
        HandPairs pairs({10 * 1024, 2000ull * 1024 * 1024, 9 * 1024, 1, 1000 * 1024});
        view.appendPairs(pairs.records);
        view.endRun();
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* tree = child<QTreeView>(view, "MatchList");
        QHeaderView* header = tree->header();
        // Middle of header section 3, the size column.
        const QPoint sizeSection(header->sectionViewportPosition(3) + header->sectionSize(3) / 2,
                                 header->height() / 2);

        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeSection);
        QCOMPARE(columnTexts(*tree, 0), (QStringList{"d3", "d2", "d0", "d4", "d1"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // A second click on the same section reverses the order.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeSection);
        QCOMPARE(columnTexts(*tree, 0), (QStringList{"d1", "d4", "d0", "d2", "d3"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void commandsFollowTheSelection()
    {
        SameFilesView view;
        CompareJob job;
        view.beginRun(100, true, &job);
        view.endRun();
        // An empty list offers neither Save nor Select all, and shows the placeholder.
        QVERIFY(!child<QToolButton>(view, "saveBtn")->isEnabled());
        QVERIFY(!child<QAction>(view, "AllSel")->isEnabled());
        QVERIFY(!child<QToolButton>(view, "delBtn")->isEnabled());
        auto* pages =
            qobject_cast<QStackedWidget*>(child<QTreeView>(view, "MatchList")->parentWidget());
        QCOMPARE(pages->currentWidget(), child<QWidget>(view, "NoList"));

        view.beginRun(100, true, &job);
        HandPairs pairs({1, 2, 3});
        view.appendPairs(pairs.records);
        // While the run goes on nothing may be used.
        QVERIFY(!child<QToolButton>(view, "saveBtn")->isEnabled());
        view.endRun();
        QVERIFY(child<QToolButton>(view, "saveBtn")->isEnabled());
        QVERIFY(child<QAction>(view, "AllSel")->isEnabled());
        QVERIFY(!child<QToolButton>(view, "opnBtn")->isEnabled());

        auto* tree = child<QTreeView>(view, "MatchList");
        // One selected row enables Open and keeps the plain Delete caption; Delete all stays off
        // and hidden.
        tree->selectionModel()->select(tree->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(child<QToolButton>(view, "opnBtn")->isEnabled());
        QCOMPARE(child<QToolButton>(view, "delBtn")->text(), QStringLiteral("Delete"));
        QVERIFY(!child<QToolButton>(view, "alldelBtn")->isEnabled());
        QVERIFY(!child<QAction>(view, "AllDel")->isVisible());

        // With every row selected, delete asks for confirmation, Delete all turns on, and Select
        // all turns off because there is nothing left to select.
        child<QAction>(view, "AllSel")->trigger();
        QCOMPARE(child<QToolButton>(view, "delBtn")->text(), QStringLiteral("Delete with confirm"));
        QVERIFY(child<QToolButton>(view, "alldelBtn")->isEnabled());
        QVERIFY(!child<QAction>(view, "AllSel")->isEnabled());
    }

    void yesNoYesDeletesTwoOfThreeFiles()
    {
        test::TempTree tree;
        tree.file("src/a.txt", "aaaa").file("src/b.txt", "bbbbb").file("src/c.txt", "cccccc");
        tree.file("dst/a.txt", "aaaa").file("dst/b.txt", "bbbbb").file("dst/c.txt", "cccccc");
        CompareEngine engine;
        test::PairKeepingHost host;
        // Three identical pairs from real files; the destination copy of each is the one deleted.
        test::runListingJob(engine, host, tree.dir("src"), tree.dir("dst"));

        SameFilesView view;
        QStringList logged;
        connect(&view, &SameFilesView::logLine, [&](const std::string& line) {
            logged << QString::fromStdString(line);
        });
        view.beginRun(100, true, &engine.job());
        view.appendPairs(host.records);
        // Releasing the engine's results before endRun shows the view keeps nothing that points
        // into them.
        engine.releaseResults();
        view.endRun();
        // Sorting by name puts a, b, c in that order, so the scripted answers Yes, No, Yes fall on
        // a, b and c.
        view.sortByColumn(0);
        QCOMPARE(view.rowCount(), 3);

        child<QAction>(view, "AllSel")->trigger();
        BoxAnswerer answers({QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes});
        // Each selected row gets its own question. Answering No keeps dst/b.txt and its row,
        // source files are never touched, and only actual deletions are logged.
        child<QToolButton>(view, "delBtn")->click();
        QCOMPARE(answers.unexpected, 0);
        QCOMPARE(answers.questions.size(), 3);
        QCOMPARE(answers.questions[1],
                 QString::fromStdString("Delete \"" + tree.path("dst/b.txt") + "\"?"));
        QVERIFY(!exists(tree.path("dst/a.txt")));
        QVERIFY(exists(tree.path("dst/b.txt")));
        QVERIFY(!exists(tree.path("dst/c.txt")));
        QVERIFY(exists(tree.path("src/a.txt")) && exists(tree.path("src/c.txt")));
        QCOMPARE(
            logged,
            (QStringList{QString::fromStdString("Deleted \"" + tree.path("dst/a.txt") + "\"."),
                         QString::fromStdString("Deleted \"" + tree.path("dst/c.txt") + "\".")}));
        QCOMPARE(view.rowCount(), 1);
        QCOMPARE(child<QTreeView>(view, "MatchList")->model()->index(0, 0).data().toString(),
                 QStringLiteral("b.txt"));
    }

    void csvIsWrittenAndReadBack()
    {
        test::TempTree tree;
        QStringList errors;
        SameFilesView::Services services;
        std::string chosen = tree.root() + "result";
        // Returns a path without an extension; the file checked below is result.csv, so the view
        // adds ".csv".
        services.chooseCsvPath = [&] { return chosen; };
        services.showError = [&](const QString& text) { errors << text; };
        SameFilesView view(services, nullptr);
        CompareJob job;
        view.beginRun(100, true, &job);
        HandPairs pairs({1, 2});
        pairs.entries[0].path = "/src/say \"hi\"";
        view.appendPairs(pairs.records);
        view.endRun();

        child<QToolButton>(view, "saveBtn")->click();
        QCOMPARE(errors, QStringList());
        // 100 ns units since 1601 of time 0 show as the first day of 1601.
        const std::string time = "1601/01/01 00:00:00";
        // Output begins with the UTF-8 byte order mark, quotes every field, doubles embedded
        // quotes and ends each row with CRLF. The columns are destination name, destination
        // folder, source name, source folder and time.
        QCOMPARE(test::readFile(tree.root() + "result.csv"),
                 "\xEF\xBB\xBF\"d0\",\"/dst/\",\"say \"\"hi\"\"\",\"/src/\",\"" + time + "\"\r\n"
                     + "\"d1\",\"/dst/\",\"k1\",\"/src/\",\"" + time + "\"\r\n");

        // A file that cannot be written is reported, never taken for saved.
        QVERIFY(!view.saveCsv(tree.root() + "missing/result.csv"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith(QStringLiteral("Failed to write the file.")));
    }

    void openGivesTheDesktopTheFileUrlOfTheRawPath()
    {
        // Holds a space, a byte that is not text, a literal "%25", "#" and "?". Each must be
        // percent-encoded so that decoding the encoded path returns exactly these bytes and "#" or
        // "?" never starts a fragment or query.
        const std::string path = "/tmp/a b/\xff%25#?.txt";
        const QUrl url = SameFilesView::fileUrl(path);
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        const QByteArray decoded =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        QCOMPARE(decoded, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
        QVERIFY(!url.hasQuery() && !url.hasFragment());
    }

    void differentFilesListShowsItsPlaceholderWhenEmpty()
    {
        test::TempTree tree;
        // The two files are equal, so the different-files list stays empty.
        tree.file("src/same", "x").file("dst/same", "x");
        CompareEngine engine;
        test::PairKeepingHost host;
        test::runListingJob(engine, host, tree.dir("src"), tree.dir("dst"));
        DiffFilesView view;
        view.build(engine.sourceList(), engine.destList(), 100);
        auto* pages =
            qobject_cast<QStackedWidget*>(child<QTreeView>(view, "DiffList")->parentWidget());
        QCOMPARE(view.rowCount(), 0);
        QCOMPARE(pages->currentWidget(), child<QWidget>(view, "NoDiffList"));
        QCOMPARE(child<QListWidget>(view, "NoDiffList")->item(0)->text(),
                 QStringLiteral("No different files"));
        // clear() switches back to the list page even though there are no rows.
        view.clear();
        QCOMPARE(pages->currentWidget(), child<QWidget>(view, "DiffList"));
    }
};

} // namespace vesk

// QTEST_MAIN creates the QApplication the widgets need. The .moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(vesk::SameFilesViewTest)
#include "SameFilesViewTest.moc"
