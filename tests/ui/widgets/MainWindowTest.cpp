/*
 * Drives a MainWindow built on fake Services: a fixed set of folder paths, an archive loader that
 * succeeds or fails with a message, and dialogs that return the paths a test chooses, so folder
 * checks do not depend on the real disk. Controls are found by object name through child, which
 * stops the run when a name is missing, and the window's state is read back through options(). The
 * tests cover which controls enable others, how the two sides mirror and swap, how dropped and
 * added folders are tidied, settings files written by either program, zoom, language, hints and
 * the file association.
 */
#include "ui/MainWindow.h"

#include "settings/SettingsFile.h"
#include "text/Messages.h"
#include "ui/DirListBox.h"
#include "ui/PriorityList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <set>

namespace vesk {

namespace {

// Folders the tests' file system holds; every other path is a file or nothing.
MainWindow::Services fakeServices(std::set<std::string> folders, bool archivesLoad = true)
{
    MainWindow::Services services;
    services.folders.isFolder = [folders](const std::string& path) {
        return folders.count(path) != 0;
    };
    // An empty string reports that the backend loaded; any other text is the failure shown to the
    // user, as archiveBoxIsRefusedWithoutTheLibrary checks.
    services.loadArchiveBackend = [archivesLoad] {
        return archivesLoad ? std::string() : std::string("no libarchive here");
    };
    services.archiveSupport = [archivesLoad] {
        ArchiveSupport support;
        support.loaded = archivesLoad;
        // Every archive type is marked supported exactly when the backend loads.
        support.typeSupported.fill(archivesLoad);
        return support;
    };
    // Each chooser returns an empty path; a test that needs a choice replaces the chooser.
    services.chooseFolder = [] { return std::string(); };
    services.chooseFileToOpen = [] { return std::string(); };
    services.chooseFileToSave = [] { return std::string(); };
    return services;
}

template <typename T> T* child(const MainWindow& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    // qFatal stops the whole run, so a renamed or missing control fails at once instead of through
    // a null pointer.
    if (!found) {
        qFatal("no control %s", name);
    }
    return found;
}

QTabWidget* pagesOf(const MainWindow& window)
{
    return child<QTabWidget>(window, "PageControl1");
}

QStringList listTexts(const MainWindow& window, const char* name)
{
    QStringList texts;
    auto* list = child<QListWidget>(window, name);
    // Rows are read from the widget itself, top to bottom, as the user sees them.
    for (int row = 0; row < list->count(); ++row) {
        texts << list->item(row)->text();
    }
    return texts;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Captions are compared with English text, so the language is set once before every test.
    void initTestCase() { setCurrentLanguage(Language::English); }

    void checkBoxesDriveTheEnableTable()
    {
        MainWindow window(fakeServices({}), nullptr);
        auto* noDelete = child<QCheckBox>(window, "NoDelChk");
        auto* confirm = child<QCheckBox>(window, "DelChk");
        // NoDelChk starts checked, and DelChk stays disabled while it is.
        QVERIFY(noDelete->isChecked());
        QVERIFY(!confirm->isEnabled());
        noDelete->click();
        QVERIFY(confirm->isEnabled());

        // SizeMin is usable from the start; clicking SizeBox1 disables SizeMax and enables
        // SizeZeroChk.
        auto* sizeBox = child<QCheckBox>(window, "SizeBox1");
        QVERIFY(child<QLineEdit>(window, "SizeMin")->isEnabled());
        QVERIFY(!child<QCheckBox>(window, "SizeZeroChk")->isEnabled());
        sizeBox->click();
        QVERIFY(!child<QLineEdit>(window, "SizeMax")->isEnabled());
        QVERIFY(child<QCheckBox>(window, "SizeZeroChk")->isEnabled());

        // PathNSameChk depends on FileNSameChk, and the DelChkList priority list depends on
        // CheckSame.
        QVERIFY(!child<QCheckBox>(window, "PathNSameChk")->isEnabled());
        child<QCheckBox>(window, "FileNSameChk")->click();
        QVERIFY(child<QCheckBox>(window, "PathNSameChk")->isEnabled());

        QVERIFY(!child<PriorityList>(window, "DelChkList")->isEnabled());
        child<QCheckBox>(window, "CheckSame")->click();
        QVERIFY(child<PriorityList>(window, "DelChkList")->isEnabled());
    }

    void archiveBoxesShowTheArchivesPage()
    {
        MainWindow window(fakeServices({}), nullptr);
        auto* pages = child<QTabWidget>(window, "PageControl1");
        // The archive page, TabSheet5, starts hidden because neither side has archives on.
        const int archivesPage = pages->indexOf(child<QWidget>(window, "TabSheet5"));
        QVERIFY(!pages->isTabVisible(archivesPage));
        QVERIFY(!child<QCheckBox>(window, "ZipChk1")->isEnabled());

        // Checking ArcChk2 shows the page and enables only side 2's archive controls; side 1's
        // stay disabled.
        child<QCheckBox>(window, "ArcChk2")->click();
        QVERIFY(pages->isTabVisible(archivesPage));
        QVERIFY(child<QCheckBox>(window, "ZipChk2")->isEnabled());
        QVERIFY(!child<QCheckBox>(window, "ZipChk1")->isEnabled());
        QVERIFY(child<QLineEdit>(window, "ArcFmask2")->isEnabled());
        QVERIFY(!child<QLineEdit>(window, "ArcFmask1")->isEnabled());
        // Unchecking the only checked archive box hides the page again.
        child<QCheckBox>(window, "ArcChk2")->click();
        QVERIFY(!pages->isTabVisible(archivesPage));
    }

    void archiveBoxIsRefusedWithoutTheLibrary()
    {
        MainWindow window(fakeServices({}, false), nullptr);
        QString shown;
        // The message box is modal, so click() does not return while it is open; a zero-delay
        // timer runs inside its event loop, records the text and closes the box.
        QTimer::singleShot(0, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        child<QCheckBox>(window, "ArcChk1")->click();
        // The text from loadArchiveBackend appears in the message, and the box, the option and the
        // page all stay off.
        QVERIFY2(shown.contains(QStringLiteral("no libarchive here")), qPrintable(shown));
        QVERIFY(!child<QCheckBox>(window, "ArcChk1")->isChecked());
        QVERIFY(!window.options().Side[0].ArcChk);
        auto* pages = child<QTabWidget>(window, "PageControl1");
        QVERIFY(!pages->isTabVisible(pages->indexOf(child<QWidget>(window, "TabSheet5"))));
    }

    void sameOptionsMirrorBothWays()
    {
        MainWindow window(fakeServices({}), nullptr);
        // Typing goes after the default mask *.*, giving *.*jpg; side 2 keeps its own default
        // while CheckSame is off.
        QTest::keyClicks(child<QLineEdit>(window, "Fmask1"), "jpg");
        QCOMPARE(child<QLineEdit>(window, "Fmask2")->text(), QStringLiteral("*.*"));

        // Turning on CheckSame copies side 1 onto side 2; from then on a change on either side
        // reaches the other.
        child<QCheckBox>(window, "CheckSame")->click();
        QCOMPARE(child<QLineEdit>(window, "Fmask2")->text(), QStringLiteral("*.*jpg"));

        QTest::keyClicks(child<QLineEdit>(window, "noFmask2"), "x");
        QCOMPARE(child<QLineEdit>(window, "noFmask1")->text(), QStringLiteral("x"));
        child<QCheckBox>(window, "SubDirChk2")->click();
        QVERIFY(child<QCheckBox>(window, "SubDirChk1")->isChecked());
        child<QCheckBox>(window, "ArcChk1")->click();
        QVERIFY(child<QCheckBox>(window, "ArcChk2")->isChecked());
        child<QCheckBox>(window, "TarChk1")->click();
        QCOMPARE(child<QCheckBox>(window, "TarChk2")->isChecked(),
                 child<QCheckBox>(window, "TarChk1")->isChecked());
        // After every mirrored edit the two sides' options are equal.
        QCOMPARE(window.options().Side[0], window.options().Side[1]);
    }

    void swapExchangesTheSides()
    {
        MainWindow window(fakeServices({"/a", "/b"}), nullptr);
        QTest::keyClicks(child<QLineEdit>(window, "Fmask1"), "1");
        child<QCheckBox>(window, "SubDirChk2")->click();
        // Side 1 now shows a folder list while side 2 still shows its tree.
        window.dropFolders(0, {"/a"});
        Options before = window.options();

        // Swapping exchanges masks, check boxes and folder lists, and each side's stack shows its
        // list or its tree to match its new contents.
        child<QToolButton>(window, "SwapBtn")->click();
        QCOMPARE(child<QLineEdit>(window, "Fmask2")->text(), QStringLiteral("*.*1"));
        QCOMPARE(child<QLineEdit>(window, "Fmask1")->text(), QStringLiteral("*.*"));
        QVERIFY(child<QCheckBox>(window, "SubDirChk1")->isChecked());
        QVERIFY(!child<QCheckBox>(window, "SubDirChk2")->isChecked());
        QCOMPARE(listTexts(window, "DirListBox2"), QStringList{QStringLiteral("/a")});
        auto* list2 = child<QListWidget>(window, "DirListBox2");
        QCOMPARE(qobject_cast<QStackedWidget*>(list2->parentWidget())->currentWidget(), list2);
        auto* list1 = child<QListWidget>(window, "DirListBox1");
        QVERIFY(qobject_cast<QStackedWidget*>(list1->parentWidget())->currentWidget() != list1);
        // The whole options structure must equal the earlier one with its two sides exchanged.
        std::swap(before.Side[0], before.Side[1]);
        QCOMPARE(window.options(), before);
    }

    void droppedFoldersAreTidied_data()
    {
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("listed");
        // /a b shares the prefix /a but is not inside it, so it is kept beside /a in every row.
        const QStringList nested{
            QStringLiteral("/a/b"), QStringLiteral("/a"), QStringLiteral("/a b")};
        // With subfolders included, /a/b is dropped because /a already covers it.
        QTest::newRow("nested folders go with subfolders")
            << true << nested << QStringList{QStringLiteral("/a"), QStringLiteral("/a b")};
        QTest::newRow("nested folders stay without")
            << false << nested
            << QStringList{QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a b")};
        // A path missing from the folder set counts as a file and is replaced by its parent
        // folder, which then appears once.
        QTest::newRow("a file is replaced by its folder, duplicates go")
            << false << QStringList{QStringLiteral("/a/b/file.txt"), QStringLiteral("/a/b")}
            << QStringList{QStringLiteral("/a/b")};
        // The parent of /file.txt is the root.
        QTest::newRow("a file in the root gives the root")
            << false << QStringList{QStringLiteral("/file.txt")}
            << QStringList{QStringLiteral("/")};
    }

    void droppedFoldersAreTidied()
    {
        QFETCH(bool, subfolders);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, listed);
        MainWindow window(fakeServices({"/", "/a", "/a/b", "/a b"}), nullptr);
        if (subfolders) {
            // SubDirChk2 is the subfolder box of side 2, the side the drop goes to below.
            child<QCheckBox>(window, "SubDirChk2")->click();
        }
        std::vector<std::string> paths;
        for (const QString& path : dropped) {
            paths.push_back(path.toStdString());
        }
        window.dropFolders(1, paths);
        QCOMPARE(listTexts(window, "DirListBox2"), listed);
        auto* list = child<QListWidget>(window, "DirListBox2");
        // A drop puts the side into list mode, so its stack shows the list.
        QCOMPARE(qobject_cast<QStackedWidget*>(list->parentWidget())->currentWidget(), list);
    }

    void dropsReachTheirBoxes()
    {
        MainWindow window(fakeServices({"/music", "/a", "/b"}), nullptr);
        // The enter event goes first, as the real machinery sends it, so the target can accept the
        // drag before the drop arrives.
        const auto drop = [&window](const char* box, const QList<QUrl>& urls) {
            auto* target = child<QWidget>(window, box);
            QMimeData data;
            data.setUrls(urls);
            QDragEnterEvent enter(
                QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDropEvent dropped(
                QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &dropped);
        };
        // SoundGroup takes only the first file, with %20 decoded to spaces, and stores it in
        // SndFName.
        drop("SoundGroup",
             {QUrl(QStringLiteral("file:///music/end%20of%20run.wav")),
              QUrl(QStringLiteral("file:///music/other.wav"))});
        QCOMPARE(child<QLineEdit>(window, "SndFName")->text(),
                 QStringLiteral("/music/end of run.wav"));
        QCOMPARE(window.options().SndFName, std::string("/music/end of run.wav"));

        // GroupBox2 feeds side 2; the folders are listed /a before /b though dropped the other way
        // round, and side 1 is left untouched.
        drop("GroupBox2", {QUrl(QStringLiteral("file:///b")), QUrl(QStringLiteral("file:///a"))});
        QCOMPARE(listTexts(window, "DirListBox2"),
                 (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
        QVERIFY(window.options().Side[0].DirListBox.empty());
    }

    void nonUtf8NamesStayBytes()
    {
        const std::string name = "/caf\xe9";
        MainWindow window(fakeServices({name}), nullptr);
        // A name the test treats as non-UTF-8 is stored in options byte for byte.
        window.dropFolders(0, {name});
        QCOMPARE(window.options().Side[0].DirListBox, std::vector<std::string>{name});
    }

    void removingTheLastEntryReturnsToTheTree()
    {
        MainWindow window(fakeServices({"/a", "/b"}), nullptr);
        window.dropFolders(0, {"/a", "/b"});
        auto* list = child<QListWidget>(window, "DirListBox1");
        auto* stack = qobject_cast<QStackedWidget*>(list->parentWidget());
        // removeSelectedFolders removes only the selected row; with /b left, the list stays shown.
        list->item(0)->setSelected(true);
        window.removeSelectedFolders(0);
        QCOMPARE(listTexts(window, "DirListBox1"), QStringList{QStringLiteral("/b")});
        QCOMPARE(stack->currentWidget(), list);

        list->item(0)->setSelected(true);
        // The Delete key removes the last entry, and the stack goes back to the tree, DirList1.
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(window.options().Side[0].DirListBox.empty());
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("DirList1"));
    }

    void aFolderEntryShowsItsTextOnlyWhenItDoesNotFit()
    {
        // A 200-character component cannot fit the list's width, while /a can.
        const std::string longFolder = "/" + std::string(200, 'x');
        MainWindow window(fakeServices({"/a", longFolder}), nullptr);
        window.show();
        window.dropFolders(0, {"/a", longFolder});
        auto* list = child<QListWidget>(window, "DirListBox1");
        // Each ask hides any tip first and returns the tip's text only when one is visible,
        // otherwise an empty string.
        const auto hintAt = [list](int row) {
            QToolTip::hideText();
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // Asked in this order: a hidden tip fades out with a delay.
        QCOMPARE(hintAt(0), QString());
        QCOMPARE(hintAt(1), QString::fromStdString(longFolder));
    }

    void doubleClickOnTheOpenFolderAddsIt()
    {
        MainWindow window(fakeServices({"/", "/tmp"}), nullptr);
        auto* tree = child<DirListBox>(window, "DirList1");
        // The first click opened another folder: the double click only moved there.
        emit tree->rowPressed();
        // setDirectory between the press and the double click stands for the folder that the first
        // click opened.
        tree->setDirectory("/tmp");
        emit tree->rowDoubleClicked();
        // The side's DirList follows the tree, and nothing is added to the list.
        QVERIFY(window.options().Side[0].DirListBox.empty());
        QCOMPARE(window.options().Side[0].DirList, std::string("/tmp"));
        // A double click on the folder already open adds it.
        emit tree->rowPressed();
        // No folder change comes between this press and the double click, so the open /tmp is
        // added.
        emit tree->rowDoubleClicked();
        QCOMPARE(window.options().Side[0].DirListBox, std::vector<std::string>{"/tmp"});
    }

    void addTakesTheTreeFolderOrAsks()
    {
        auto services = fakeServices({"/", "/x", "/y"});
        int asked = 0;
        // Counts calls to the folder dialog, which picks /y each time.
        services.chooseFolder = [&asked] {
            ++asked;
            return std::string("/y");
        };
        MainWindow window(services, nullptr);
        window.addFolder(0); // tree mode: the tree's folder, "/"
        QCOMPARE(asked, 0);
        QCOMPARE(window.options().Side[0].DirListBox, std::vector<std::string>{"/"});
        window.addFolder(0); // list mode: the dialog
        QCOMPARE(asked, 1);
        QCOMPARE(window.options().Side[0].DirListBox, (std::vector<std::string>{"/", "/y"}));
        // clearFolders empties side 1's list.
        window.clearFolders(0);
        QVERIFY(window.options().Side[0].DirListBox.empty());
    }

    void settingsRoundTrip()
    {
        QTemporaryDir dir;
        const std::string path = (dir.path() + QStringLiteral("/job.vsk")).toStdString();
        // A file as `vesk --save` writes it, with every option away from its default.
        Options written;
        written.Side[0].DirList = "/";
        written.Side[0].DirListBox = {"/src one", "/src/two"};
        written.Side[0].SubDirChk = true;
        written.Side[0].ArcChk = true;
        // ArcTypeChk holds one flag per archive type, six here.
        written.Side[0].ArcTypeChk = {true, false, true, false, true, false};
        written.Side[0].Fmask = "*.jpg;*.png";
        written.Side[1].DirList = "/tmp";
        written.Side[1].noFmask = "*.tmp";
        written.Side[1].ArcFmask = "*.txt";
        written.Side[1].noArcFmask = "x*";
        written.NoDelChk = false;
        written.DelChk = false;
        written.SizeBox1 = false;
        written.SizeZeroChk = true;
        written.FileNSameChk = true;
        written.PathNSameChk = true;
        written.ArcExeChk = true;
        written.ArcAllChk = true;
        written.ArcErrChk = false;
        written.CheckHidden = true;
        written.CheckLog = true;
        written.CheckTrash = true;
        written.DiffListChk = true;
        written.CheckDelDir = true;
        written.SizeMin = "10";
        written.SizeMax = "2000";
        written.SndFName = "/sounds/done.wav";
        written.LogLineMax = 3;
        written.SameListMax = 5;
        written.DiffListMax = 1;
        // The priority rules are stored in this order, and the list has to keep it.
        written.DelChkList = {13, 1, 2, 4, 6, 8, 10};
        // This is the settings-file function, not the window's method; the bytes it writes are the
        // reference for the round trip.
        QVERIFY(saveSettings(written, path));
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();

        MainWindow window(fakeServices({"/", "/tmp", "/src one", "/src/two"}), nullptr);
        // Loading puts every option into the controls: with NoDelChk off, DelChk becomes enabled.
        QVERIFY(window.loadSettings(path));
        QCOMPARE(listTexts(window, "DirListBox1"),
                 (QStringList{QStringLiteral("/src one"), QStringLiteral("/src/two")}));
        QCOMPARE(child<QLineEdit>(window, "Fmask1")->text(), QStringLiteral("*.jpg;*.png"));
        QVERIFY(!child<QCheckBox>(window, "NoDelChk")->isChecked());
        QVERIFY(child<QCheckBox>(window, "DelChk")->isEnabled());
        QVERIFY(child<QCheckBox>(window, "ArcChk1")->isChecked());
        QVERIFY(!child<QCheckBox>(window, "ZipChk1")->isChecked());
        // The stored LogLineMax of 3 is expected to show in the combo as 1000.
        QCOMPARE(child<QComboBox>(window, "LogLineMax")->currentText(), QStringLiteral("1000"));
        QCOMPARE(child<PriorityList>(window, "DelChkList")->rules(),
                 (std::vector<int32_t>{13, 1, 2, 4, 6, 8, 10}));
        QCOMPARE(child<QLineEdit>(window, "SndFName")->text(), QStringLiteral("/sounds/done.wav"));

        // Saving from the window must give the same bytes, so no option is lost or reordered on
        // its way through the controls.
        QVERIFY(window.saveSettings(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // A file the console program saved opens with every option in place and saves back
    // byte for byte.
    void aFileSavedByTheConsoleRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/console.vsk");
        QProcess vesk;
        // VESK_PROGRAM holds the console program's path; the run writes the settings file and must
        // exit with 0.
        vesk.start(QStringLiteral(VESK_PROGRAM),
                   {QStringLiteral("--save"),
                    path,
                    QStringLiteral("-s"),
                    QStringLiteral("/usr"),
                    QStringLiteral("-s"),
                    QStringLiteral("/tmp"),
                    QStringLiteral("-d"),
                    QStringLiteral("/var"),
                    QStringLiteral("-r"),
                    QStringLiteral("--include"),
                    QStringLiteral("*.so"),
                    QStringLiteral("--min-size"),
                    QStringLiteral("100"),
                    QStringLiteral("--dest-archives=zip,tar"),
                    QStringLiteral("--delete"),
                    QStringLiteral("--trash"),
                    QStringLiteral("--hidden"),
                    QStringLiteral("--priority"),
                    QStringLiteral("dtSmallFile")});
        // waitForFinished uses its default timeout, so a run that fails to finish fails here.
        QVERIFY(vesk.waitForFinished());
        QCOMPARE(vesk.exitCode(), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();

        MainWindow window(fakeServices({"/", "/usr", "/tmp", "/var"}), nullptr);
        QVERIFY(window.loadSettings(path.toStdString()));
        // In the file's order until the list is next changed, so the file saves back as it was.
        QCOMPARE(listTexts(window, "DirListBox1"),
                 (QStringList{QStringLiteral("/usr"), QStringLiteral("/tmp")}));
        QCOMPARE(listTexts(window, "DirListBox2"), QStringList{QStringLiteral("/var")});
        // In this run -r turned on subfolders for side 1, --include filled side 2's mask,
        // --dest-archives turned on archives and only the listed types for side 2, --delete
        // cleared NoDelChk, and --priority put rule 5 first.
        QVERIFY(child<QCheckBox>(window, "SubDirChk1")->isChecked());
        QCOMPARE(child<QLineEdit>(window, "Fmask2")->text(), QStringLiteral("*.so"));
        QCOMPARE(child<QLineEdit>(window, "SizeMin")->text(), QStringLiteral("100"));
        QVERIFY(child<QCheckBox>(window, "ArcChk2")->isChecked());
        QVERIFY(child<QCheckBox>(window, "ZipChk2")->isChecked());
        QVERIFY(!child<QCheckBox>(window, "RarChk2")->isChecked());
        QVERIFY(!child<QCheckBox>(window, "NoDelChk")->isChecked());
        QVERIFY(child<QCheckBox>(window, "CheckTrash")->isChecked());
        QVERIFY(child<QCheckBox>(window, "CheckHidden")->isChecked());
        QCOMPARE(child<PriorityList>(window, "DelChkList")->rules().front(), 5);

        // Saving back must reproduce the console program's bytes.
        QVERIFY(window.saveSettings(path.toStdString()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void typedCharactersAreFiltered()
    {
        MainWindow window(fakeServices({}), nullptr);
        auto* sizeMin = child<QLineEdit>(window, "SizeMin");
        // Clearing first makes the result depend only on the typed keys.
        sizeMin->clear();
        // The letter is dropped by the size filter, and the options follow the field as it is
        // typed.
        QTest::keyClicks(sizeMin, "12a3");
        QCOMPARE(sizeMin->text(), QStringLiteral("123"));
        QCOMPARE(window.options().SizeMin, std::string("123"));
        auto* mask = child<QLineEdit>(window, "noFmask1");
        // The space and the slash are refused mask characters.
        QTest::keyClicks(mask, "a b/c");
        QCOMPARE(mask->text(), QStringLiteral("abc"));
        QCOMPARE(window.options().Side[0].noFmask, std::string("abc"));
    }

    void savingAFileThatCannotBeWrittenSaysSo()
    {
        MainWindow window(fakeServices({}), nullptr);
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        // The path's folder does not exist, so writing fails: saveSettings returns false and the
        // message names the path.
        QVERIFY(!window.saveSettings("/nonexistent-folder/job.vsk"));
        QVERIFY(shown.contains(QStringLiteral("nonexistent-folder")));
    }

    void hintsOffLeaveOnlyTheArchiveExplanation()
    {
        MainWindow window(fakeServices({}), nullptr);
        // Hints start on.
        QVERIFY(!child<QWidget>(window, "StartBtn")->toolTip().isEmpty());
        // HintChk is an action, not a check box, so it is triggered rather than clicked; this
        // turns hints off.
        window.findChild<QAction*>(QStringLiteral("HintChk"))->trigger();
        QVERIFY(child<QWidget>(window, "StartBtn")->toolTip().isEmpty());
        QVERIFY(child<QWidget>(window, "Fmask1")->toolTip().isEmpty());
        // JoukenSetsumei keeps its archive explanation even with hints off.
        QCOMPARE(child<QWidget>(window, "JoukenSetsumei")->toolTip(),
                 QString::fromStdString(messageText(MessageId::kArchiveCompareHint)));
        QVERIFY(!window.options().HintChk);
    }

    void zoomRestoresEveryMetric()
    {
        MainWindow window(fakeServices({}), nullptr);
        window.show();
        // The layouts and widgets are collected once, so every snapshot walks the same objects in
        // the same order.
        const QList<QLayout*> layouts = window.findChildren<QLayout*>();
        const QList<QWidget*> widgets = window.findChildren<QWidget*>();
        // A snapshot lists the window font size, then every layout's margins and spacing, then
        // every widget's font size, as text so that QCOMPARE can show which value differs.
        const auto metrics = [&] {
            QStringList all;
            all << QString::number(window.font().pointSizeF());
            for (QLayout* layout : layouts) {
                const QMargins m = layout->contentsMargins();
                all << QStringLiteral("%1,%2,%3,%4,%5")
                           .arg(m.left())
                           .arg(m.top())
                           .arg(m.right())
                           .arg(m.bottom())
                           .arg(layout->spacing());
            }
            for (QWidget* widget : widgets) {
                all << QString::number(widget->font().pointSizeF());
            }
            return all;
        };
        const QStringList before = metrics();
        window.applyZoom(150);
        QCOMPARE(window.zoom(), 150);
        // At 150 the window font is the application font times 1.5.
        QCOMPARE(window.font().pointSizeF(), QApplication::font().pointSizeF() * 1.5);
        QVERIFY(metrics() != before);
        window.applyZoom(100);
        // Back at 100 every value must equal the first snapshot; any rounding left over from 150
        // would fail here.
        QCOMPARE(metrics(), before);

        const QSize base = window.baseClientSize();
        // Resizing drives the zoom too: at the base height, a window three times the base width
        // gives 200, and the base size gives 100 again.
        window.resize(base.width() * 3, base.height());
        QCOMPARE(window.zoom(), 200);
        window.resize(base);
        QCOMPARE(window.zoom(), 100);
    }

    // English, Japanese, English again: every caption back, and the eleven long captions
    // wrap (in a label beside their box) in English only.
    void captionsFollowTheLanguage()
    {
        MainWindow window(fakeServices({}), nullptr);
        window.show();
        // Each caption is tagged with its object name, and each label also with whether it is
        // visible, so a change in text or in layout shows up in one comparison.
        const auto captions = [&window] {
            QStringList all;
            for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
                all << button->objectName() + QLatin1Char('=') + button->text();
            }
            for (const QLabel* label : window.findChildren<QLabel*>()) {
                all << label->objectName() + QLatin1Char('=') + label->text()
                           + (label->isVisible() ? QStringLiteral(" shown") : QString());
            }
            auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            for (int page = 0; page < pages->count(); ++page) {
                all << pages->tabText(page);
            }
            return all;
        };
        const QStringList english = captions();
        // In English NoDelChk's caption is wrapped: the box has no text, and the NoDelChkText
        // label beside it carries the caption.
        QCOMPARE(child<QCheckBox>(window, "NoDelChk")->text(), QString());
        QCOMPARE(child<QLabel>(window, "NoDelChkText")->text(), QStringLiteral("Do not delete"));
        QVERIFY(child<QLabel>(window, "NoDelChkText")->isVisible());
        QCOMPARE(child<QCheckBox>(window, "SubDirChk1")->text(),
                 QStringLiteral("Include subfolders"));

        // The window's texts change when retranslate is called after the language switch.
        setCurrentLanguage(Language::Japanese);
        window.retranslate();
        // In Japanese the box carries its caption itself, and the wrapping label is hidden.
        QCOMPARE(child<QCheckBox>(window, "NoDelChk")->text(),
                 QString::fromStdString(messageText(MessageId::kDoNotDelete)));
        QVERIFY(!child<QLabel>(window, "NoDelChkText")->isVisible());
        // Without its label a wrapped box stands where a plain box of its column does.
        pagesOf(window)->setCurrentWidget(child<QWidget>(window, "TabSheet2"));
        // Events are processed so the page just made current is laid out before positions are
        // read.
        QApplication::processEvents();
        QCOMPARE(child<QWidget>(window, "SizeZeroChk")->mapTo(&window, QPoint()).x(),
                 child<QWidget>(window, "FileNSameChk")->mapTo(&window, QPoint()).x());
        pagesOf(window)->setCurrentIndex(0);
        auto* pages = child<QTabWidget>(window, "PageControl1");
        QCOMPARE(pages->tabText(0), QString::fromStdString(messageText(MessageId::kMainTab)));
        // Archive type captions are the same in either language.
        QCOMPARE(child<QCheckBox>(window, "LzhChk1")->text(), QStringLiteral(".lzh"));

        // Qt's own buttons speak Japanese too.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel")
                != QStringLiteral("Cancel"));

        setCurrentLanguage(Language::English);
        window.retranslate();
        // Back in English every caption and label visibility matches the first capture, and Qt's
        // own strings are English again.
        QCOMPARE(captions(), english);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void theAssociationBoxWritesAndRemovesTheAssociation()
    {
        auto services = fakeServices({});
        std::vector<bool> asked;
        std::string failure;
        // associate records each requested state and returns failure, which starts out empty.
        services.associate = [&asked, &failure](bool on) {
            asked.push_back(on);
            return failure;
        };
        MainWindow window(services, nullptr);
        auto* box = child<QCheckBox>(window, "kanrenChk");
        box->click();
        box->click();
        // Two clicks ask first to write and then to remove the association, and the box ends
        // unchecked.
        QCOMPARE(asked, (std::vector<bool>{true, false}));
        QVERIFY(!box->isChecked());

        // A failure says why and leaves the box as it was.
        failure = "cannot write veskwin.desktop";
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (auto* messageBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = messageBox->text();
                messageBox->accept();
            }
        });
        box->click();
        // The message is exactly the service's text, and the box stays unchecked.
        QCOMPARE(shown, QStringLiteral("cannot write veskwin.desktop"));
        QVERIFY(!box->isChecked());
    }

    void aClickOnAWrappedCaptionTogglesItsBox()
    {
        MainWindow window(fakeServices({}), nullptr);
        window.show();
        auto* box = child<QCheckBox>(window, "CheckSame");
        QVERIFY(!box->isChecked());
        // A click on the CheckSameText label checks the box and sets the option, as a click on the
        // box would.
        QTest::mouseClick(child<QLabel>(window, "CheckSameText"), Qt::LeftButton);
        QVERIFY(box->isChecked());
        QVERIFY(window.options().CheckSame);
    }
};

} // namespace vesk

QTEST_MAIN(vesk::MainWindowTest)
#include "MainWindowTest.moc"
