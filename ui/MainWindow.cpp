/*
 * Builds the main window's five tab pages, its menus and each side's folder controls, and keeps
 * them all in step with one Options value, m_options. Control signals write into m_options and
 * then call sideChanged or refresh; refresh copies m_options back into every control with signals
 * blocked or m_refreshing set, and applies the enable and visibility rules viewState works out.
 * Services holds the folder chooser, file dialogs, archive backend and desktop association as
 * replaceable functions, filled from the system by Services::system or passed in by the caller.
 * start turns the options into the engine's CompareJob and hands the run to a RunThread and the
 * ProgressWindow, hiding this window until the progress window closes; the zoom follows the
 * window's size and scales fonts and the layout metrics recorded at construction.
 */
#include "ui/MainWindow.h"

#include "archive/IArchiveBackend.h"
#include "engine/CompareEngine.h"
#include "engine/RunThread.h"
#include "files/Trash.h"
#include "platform/SoundPlayer.h"
#include "settings/Association.h"
#include "settings/Language.h"
#include "settings/SettingsFile.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"
#include "ui/AboutBox.h"
#include "ui/AddFolderDialog.h"
#include "ui/DesktopUi.h"
#include "ui/DirListBox.h"
#include "ui/DisplayText.h"
#include "ui/DropGroupBox.h"
#include "ui/KeyValidators.h"
#include "ui/PriorityList.h"
#include "ui/ProgressWindow.h"
#include "ui/QtLanguage.h"
#include "ui/ZoomStyle.h"
#include "ui/model/DroppedPaths.h"
#include "ui/model/MainWindowTexts.h"
#include "ui/model/Zoom.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vesk {

namespace {

// What the archive boxes and Start say when the chosen archive backend cannot be loaded.
ProgramText archiveLibraryMissing()
{
    // Chooses the message by which archive backend is currently selected.
    return currentArchiveBackendKind() == ArchiveBackendKind::SevenZip
               ? ProgramText::SevenZipLibraryMissing
               : ProgramText::ArchiveLibraryMissing;
}

// A file name a Qt dialog returned, as the bytes the file system knows it by.
std::string pathBytes(const QString& path)
{
    // QFile::encodeName is Qt's conversion of a file name into the bytes it hands to the file
    // system.
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The open and save dialogs' filter: the table's "Vesk settings (*.vsk)|*.vsk" in Qt's form.
QString settingsFilter()
{
    // The table entry holds a description and a pattern joined by '|'.
    const QString filter = uiMessage(MessageId::kSettingsFileFilter);
    // Keeps what comes before the first '|': "Vesk settings (*.vsk)|*.vsk" gives "Vesk settings
    // (*.vsk)", which Qt's dialogs read as a description with its pattern; with no '|' indexOf
    // gives -1 and left(-1) returns the whole text.
    return filter.left(filter.indexOf(QLatin1Char('|')));
}

void setCheckedQuietly(QCheckBox* box, bool checked)
{
    // Only a real change is applied, and with signals blocked, so refresh never runs the toggled
    // handlers that write back into the options.
    if (box->isChecked() != checked) {
        const QSignalBlocker block(box);
        box->setChecked(checked);
    }
}

void setTextQuietly(QLineEdit* edit, const std::string& text)
{
    const QString shown = displayText(text);
    // Comparing first leaves the cursor and selection of an edit that already shows this text
    // alone; setText would move them.
    if (edit->text() != shown) {
        const QSignalBlocker block(edit);
        edit->setText(shown);
    }
}

std::string textOf(const QLineEdit* edit)
{
    // Masks and sizes are kept as the UTF-8 bytes of what the edit shows.
    const QByteArray bytes = edit->text().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Object names of the per-type check boxes, indexed by archive type; sideName appends 1 or 2 for
// the side, and kTypeCaptions gives each box its visible text.
constexpr const char* kTypeNames[kArchiveTypeCount] = {
    "LzhChk", "ZipChk", "RarChk", "CabChk", "TarChk", "z7zChk"};
constexpr const char* kTypeCaptions[kArchiveTypeCount] = {
    ".lzh", ".zip", ".rar", ".cab", ".tar", ".7z"};

QString sideName(const char* stem, int side)
{
    // sideName("DirList", 0) gives "DirList1" and side 1 gives "DirList2".
    return QString::fromLatin1(stem) + QString::number(side + 1);
}

template <typename T> T* named(T* widget, const QString& name)
{
    // Creation and naming fit in one expression; retranslate, applyHints, refresh and startUp
    // later find controls by these names.
    widget->setObjectName(name);
    return widget;
}

} // namespace

// Each function captures `window` by reference, so the returned Services must not be used after
// that window is gone.
MainWindow::Services MainWindow::Services::system(MainWindow& window)
{
    Services services;
    services.loadArchiveBackend = [] {
        IArchiveBackend& backend = archiveBackend();
        // An empty string means the backend is ready, whether it was loaded before or loads now.
        if (backend.isLoaded() || backend.load()) {
            return std::string();
        }
        const std::string reason = backend.loadError();
        // A failed load that gives no reason of its own reports a fixed text instead, so callers
        // can always treat a non-empty result as failure.
        return reason.empty() ? std::string("the archive library could not be loaded") : reason;
    };
    services.archiveSupport = [] {
        ArchiveSupport support;
        IArchiveBackend& backend = archiveBackend();
        support.loaded = backend.isLoaded();
        for (int type = 0; type < kArchiveTypeCount; ++type) {
            // A type counts only when the backend is loaded and reports it, so an unloaded backend
            // marks every type unsupported.
            support.typeSupported[static_cast<size_t>(type)] =
                support.loaded && backend.isTypeSupported(type);
        }
        return support;
    };
    services.chooseFolder = [&window] {
        // The dialog is made once, on first use, as the window's child; each call brings its
        // texts, scale and folder attributes up to date before showing it modally.
        if (!window.m_addFolderDialog) {
            window.m_addFolderDialog = new AddFolderDialog(&window);
        }
        AddFolderDialog& dialog = *window.m_addFolderDialog;
        dialog.retranslate();
        dialog.scaleDialog(window.m_zoom);
        dialog.setFolderAttributes(searchAttributeMask(window.m_options));
        dialog.exec();
        // addFolder takes an empty result as no folder chosen.
        return dialog.chosenFolder();
    };
    services.chooseFileToOpen = [&window] {
        // A cancelled dialog returns an empty name, which encodes to an empty string that the Open
        // action takes as no choice.
        return pathBytes(
            QFileDialog::getOpenFileName(&window, QString(), QString(), settingsFilter()));
    };
    services.associationAtStartup = [] { return refreshAssociationAtStartup(); };
    services.associate = [](bool on) {
        const Status status = vesk::associate(on);
        // An empty string reports success; otherwise the error's message is returned for the
        // warning box.
        return status ? std::string() : status.error().message();
    };
    services.chooseFileToSave = [&window] {
        const QString chosen =
            QFileDialog::getSaveFileName(&window, QString(), QString(), settingsFilter());
        // A cancel stays empty so nothing is saved; any other name goes through
        // withSettingsExtension before it is used.
        return chosen.isEmpty() ? std::string() : withSettingsExtension(pathBytes(chosen));
    };
    return services;
}

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(Services{}, parent)
{
    m_services = Services::system(*this);
    refresh();
}

MainWindow::MainWindow(Services services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_engine(std::make_unique<CompareEngine>())
    , m_sound(std::make_unique<SystemSoundPlayer>())
{
    setObjectName(QStringLiteral("TMain_F"));
    // The engine is given the player as a plain pointer; both are owned by this window.
    m_engine->setSoundPlayer(m_sound.get());
    // The progress window is kept in a unique_ptr rather than as a child widget, and works on the
    // same engine.
    m_progressWindow = std::make_unique<ProgressWindow>(*m_engine);
    connect(m_progressWindow.get(),
            &ProgressWindow::runEnded,
            this,
            [this](bool stopped, bool closeProgram) {
                // start disables the language menu for the run, so it is enabled again when the
                // run ends.
                m_languageMenu->setEnabled(true);
                if (stopped) {
                    // A stopped automatic run leaves the program open.
                    findChild<QCheckBox*>(QStringLiteral("AutoRunChk"))->setChecked(false);
                }
                // The worker thread is joined before close(), so closeEvent finds it finished.
                if (closeProgram) {
                    waitForWorker();
                    close();
                }
            });
    connect(m_progressWindow.get(), &ProgressWindow::logWriteFailed, this, [this] {
        // The log is incomplete: say so, let the worker run out answering every question
        // Cancel, and end the program with a failure.
        QMessageBox::critical(m_progressWindow.get(),
                              displayText(kProgramTitle),
                              uiMessage(MessageId::kLogWriteFailed));
        m_engine->requestStop();
        // Events keep being delivered while the worker runs out, so its questions, answered Cancel
        // after requestStop, can reach the UI; the 10 ms sleep keeps the loop from spinning.
        while (phaseIsRunning(m_engine->phase())) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        waitForWorker();
        // Ends the event loop with the log-failure exit code instead of closing normally, so no
        // settings are saved through closeEvent.
        QCoreApplication::exit(kExitLogWriteFailed);
    });
    // While a run keeps the main window hidden, bringing the program forward shows the
    // progress window.
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // start disables the main window for the run, so a disabled window here means a run is
            // showing.
            if (state == Qt::ApplicationActive && !isEnabled() && m_progressWindow) {
                m_progressWindow->showNormal();
                m_progressWindow->raise();
                m_progressWindow->activateWindow();
            }
        });
    connect(m_progressWindow.get(), &ProgressWindow::closed, this, [this] {
        m_languageMenu->setEnabled(true);
        // The main window comes back when the progress window closes, not when the run ends, so
        // the results stay in front until dismissed.
        setEnabled(true);
        show();
    });
    setWindowTitle(displayText(kProgramTitle));
    buildWindow();
    buildMenus();
    retranslate();
    // refresh needs archiveSupport to read the backend; with empty services it waits for the
    // delegating constructor.
    if (m_services.archiveSupport) {
        refresh();
    }
    // recordLayout comes last so the base size, font and margins it keeps are those of the
    // finished, translated controls.
    recordLayout();
}

MainWindow::~MainWindow()
{
    // A window destroyed during a run (the program ending) stops the run and waits for it;
    // every question the worker still asks is answered Cancel without a box.
    if (m_worker) {
        // From here the desktop UI answers every question Cancel without a box, so the run cannot
        // wait on a dialog while the window is going away.
        m_progressWindow->desktopUi().setDying();
        m_engine->requestStop();
        // Waits for both the engine's phase and the progress window to report the end before the
        // thread is joined and the members are destroyed.
        while (runInProgress()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        waitForWorker();
    }
}

// ---------------------------------------------------------------------------------------------
// Building the controls

void MainWindow::buildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The tabs sit at the bottom; their order is main, filters, archives, other, advanced, and
    // m_archivesPage is kept so refresh can hide that tab.
    m_pages = named(new QTabWidget(central), QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->setDocumentMode(false);
    m_pages->addTab(buildMainPage(), QString());
    m_pages->addTab(buildFiltersPage(), QString());
    m_archivesPage = buildArchivesPage();
    m_pages->addTab(m_archivesPage, QString());
    m_pages->addTab(buildOtherPage(), QString());
    m_pages->addTab(buildAdvancedPage(), QString());
    // Stretch 1 gives the pages all spare height; the button row stays at its natural height.
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_start = named(new QPushButton(central), QStringLiteral("StartBtn"));
    auto* exit = named(new QPushButton(central), QStringLiteral("EndBtn"));
    buttons->addWidget(m_start);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    // start's result is dropped here; a refused start has already shown its warning.
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });
    // Exit goes through close(), so closeEvent's run check and settings save apply to it too.
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    setCentralWidget(central);
    m_pages->setCurrentIndex(0);
}

// Binds a check box to a bool member of Options: the pair goes into m_checks so refresh can set
// every box from the options, and a toggle writes the option and refreshes, which may enable or
// disable other controls.
QCheckBox* MainWindow::addCheck(const char* name, bool Options::*field, QWidget* parent)
{
    auto* box = named(new QCheckBox(parent), QString::fromLatin1(name));
    m_checks.emplace_back(box, field);
    connect(box, &QCheckBox::toggled, this, [this, field](bool checked) {
        // refresh sets these boxes with signals blocked, so this handler runs only for changes
        // made by the user or by code outside refresh.
        m_options.*field = checked;
        refresh();
    });
    return box;
}

QWidget* MainWindow::checkRow(QCheckBox* box)
{
    // wrapsInEnglish chooses by object name which boxes get a wrapping label; the rest are
    // returned as they are and added directly.
    if (!wrapsInEnglish(box->objectName().toStdString())) {
        return box;
    }
    // A check box cannot wrap its text: in English these long captions go to a word-wrapping
    // label beside a box without text; a click on the label toggles the box.
    auto* row = new QWidget(box->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box moves into the row, and the caller adds the row where the box would have gone.
    box->setParent(row);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* label = named(new QLabel(row), box->objectName() + QStringLiteral("Text"));
    label->setWordWrap(true);
    label->setBuddy(box);
    // eventFilter turns a release on the label into a click on the box; the label stays hidden
    // until retranslate picks English.
    label->installEventFilter(this);
    label->hide();
    layout->addWidget(box, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(label, 1);
    m_wrapLabels.emplace_back(box, label);
    return row;
}

QLineEdit* MainWindow::addMaskEdit(const char* name, std::string SideOptions::*field, int side)
{
    // The edit has no parent until a layout takes it.
    auto* edit = named(new QLineEdit, sideName(name, side));
    installMaskFilter(edit);
    // textEdited, unlike textChanged, is not emitted by setText, so refresh's updates never write
    // back into the options.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field, side] {
        m_options.Side[static_cast<size_t>(side)].*field = textOf(edit);
        sideChanged(side);
    });
    return edit;
}

QWidget* MainWindow::buildMainPage()
{
    // Each side's group holds a folder tree and a list of collected folders in one stacked widget;
    // showFolderList shows the list once it has entries, the tree otherwise.
    auto* page = named(new QWidget, QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        SideControls& s = m_sides[static_cast<size_t>(side)];
        s.group = named(new DropGroupBox(page), sideName("GroupBox", side));
        s.group->setAcceptFiles(true);
        auto* box = new QVBoxLayout(s.group);
        s.folderLabel = named(new QLabel(s.group),
                              side == 0 ? QStringLiteral("Label2") : QStringLiteral("Label4"));
        s.folderLabel->setAlignment(Qt::AlignCenter);
        box->addWidget(s.folderLabel);
        s.stack = new QStackedWidget(s.group);
        s.tree = named(new DirListBox(s.stack), sideName("DirList", side));
        s.list = named(new QListWidget(s.stack), sideName("DirListBox", side));
        s.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        s.list->setTextElideMode(Qt::ElideRight);
        // The viewport's events give the tooltip for entries that do not fit and the list's own
        // give the Delete key; both are handled in eventFilter.
        s.list->viewport()->installEventFilter(this);
        s.list->installEventFilter(this);
        s.stack->addWidget(s.tree);
        s.stack->addWidget(s.list);
        box->addWidget(s.stack, 1);
        s.subfolders = named(new QCheckBox(s.group), sideName("SubDirChk", side));
        s.archives = named(new QCheckBox(s.group), sideName("ArcChk", side));
        box->addWidget(s.subfolders);
        box->addWidget(s.archives);
        buildSideMenu(side);

        connect(s.group,
                &DropGroupBox::filesDropped,
                this,
                [this, side](const std::vector<std::string>& paths) { dropFolders(side, paths); });
        connect(s.tree, &DirListBox::directoryChanged, this, [this, side] {
            // refresh moves the tree with its signals blocked, but setFolderAttributes also emits
            // directoryChanged there; m_refreshing keeps that from writing back.
            if (m_refreshing) {
                return;
            }
            m_options.Side[static_cast<size_t>(side)].DirList =
                m_sides[static_cast<size_t>(side)].tree->directory();
            sideChanged(side);
        });
        connect(s.tree, &DirListBox::rowPressed, this, [this, side] {
            SideControls& c = m_sides[static_cast<size_t>(side)];
            // Records the folder before the first click of a possible double click moves the tree.
            c.lastTreeFolder = c.tree->directory();
        });
        connect(s.tree, &DirListBox::rowDoubleClicked, this, [this, side] {
            const SideControls& c = m_sides[static_cast<size_t>(side)];
            // A double click adds a folder only when it left the tree where it was: with the tree
            // at /home, double-clicking the /home row keeps /home and adds it, while
            // double-clicking a subfolder moves into it and adds nothing; the Computer level
            // (empty) is never added.
            if (!c.tree->directory().empty() && c.tree->directory() == c.lastTreeFolder) {
                addFolder(side);
            }
        });
        // addFolder in list mode asks the chooser for a folder, so double-clicking any entry adds
        // another.
        connect(s.list, &QListWidget::itemDoubleClicked, this, [this, side] { addFolder(side); });
        connect(s.subfolders, &QCheckBox::toggled, this, [this, side](bool checked) {
            SideOptions& o = m_options.Side[static_cast<size_t>(side)];
            o.SubDirChk = checked;
            // The collected folders are passed through tidyFolderList again with the new setting
            // and replaced by its result.
            o.DirListBox = tidyFolderList(std::move(o.DirListBox), checked, m_services.folders);
            sideChanged(side);
        });
        connect(s.archives, &QCheckBox::toggled, this, [this, side](bool checked) {
            // archiveBoxToggled may refuse the change when the archive backend cannot be loaded.
            archiveBoxToggled(side, checked);
        });

        groups->addWidget(s.group, 1);
        if (side == 0) {
            auto* swap = named(new QToolButton(page), QStringLiteral("SwapBtn"));
            connect(swap, &QToolButton::clicked, this, [this] {
                // Both sides' options are exchanged in m_options and refresh redraws everything
                // from them.
                swapSides(m_options);
                refresh();
            });
            groups->addWidget(swap, 0, Qt::AlignVCenter);
        }
    }
    layout->addLayout(groups, 1);

    auto* options = new QGridLayout;
    options->addWidget(checkRow(addCheck("NoDelChk", &Options::NoDelChk, page)), 0, 0);
    options->addWidget(checkRow(addCheck("DelChk", &Options::DelChk, page)), 0, 1);
    QCheckBox* same = addCheck("CheckSame", &Options::CheckSame, page);
    // Turning same-options mode on copies the source's options to the destination at once.
    connect(same, &QCheckBox::toggled, this, [this](bool) { sideChanged(0); });
    options->addWidget(checkRow(same), 1, 0, 1, 2);
    layout->addLayout(options);

    // Set from the command line only; never shown.
    auto* autoRun = named(new QCheckBox(page), QStringLiteral("AutoRunChk"));
    // Kept hidden as the holder of the auto-run state that autoRun(), start() and runEnded read by
    // object name.
    autoRun->hide();
    return page;
}

void MainWindow::buildSideMenu(int side)
{
    // One menu per side serves both the tree and the list, with Remove, Add and Clear entries.
    SideControls& s = m_sides[static_cast<size_t>(side)];
    s.menu = named(new QMenu(this), sideName("PopupMenu", side));
    s.removeAction = s.menu->addAction(QString());
    s.removeAction->setObjectName(sideName("Delete", side));
    s.addAction = s.menu->addAction(QString());
    s.addAction->setObjectName(sideName("Add", side));
    s.clearAction = s.menu->addAction(QString());
    s.clearAction->setObjectName(sideName("Clr", side));
    connect(
        s.removeAction, &QAction::triggered, this, [this, side] { removeSelectedFolders(side); });
    connect(s.addAction, &QAction::triggered, this, [this, side] { addFolder(side); });
    connect(s.clearAction, &QAction::triggered, this, [this, side] { clearFolders(side); });
    for (QWidget* target : {static_cast<QWidget*>(s.tree), static_cast<QWidget*>(s.list)}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target,
                &QWidget::customContextMenuRequested,
                this,
                [this, side, target](const QPoint& at) {
                    SideControls& c = m_sides[static_cast<size_t>(side)];
                    const bool listMode = m_options.Side[static_cast<size_t>(side)].listMode();
                    // Remove and Clear show only in list mode, and Remove is enabled only with a
                    // selection.
                    c.removeAction->setVisible(listMode);
                    c.removeAction->setEnabled(!c.list->selectedItems().isEmpty());
                    c.clearAction->setVisible(listMode);
                    // exec blocks until the menu closes, so the visibility set above holds while
                    // it is shown.
                    c.menu->exec(target->mapToGlobal(at));
                });
    }
}

QWidget* MainWindow::buildFiltersPage()
{
    auto* page = named(new QWidget, QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        SideControls& s = m_sides[static_cast<size_t>(side)];
        auto* group = named(new QGroupBox(page), sideName("GroupBox", side + 2));
        auto* grid = new QGridLayout(group);
        grid->addWidget(named(new QLabel(group),
                              side == 0 ? QStringLiteral("Label14") : QStringLiteral("Label1")),
                        0,
                        0,
                        1,
                        2);
        // The mask edits write their side's option and go through sideChanged, so mirrored options
        // follow them.
        s.mask = addMaskEdit("Fmask", &SideOptions::Fmask, side);
        s.excludeMask = addMaskEdit("noFmask", &SideOptions::noFmask, side);
        auto* include = named(new QLabel(group), sideName("FmaskLabel", side));
        auto* exclude = named(new QLabel(group), sideName("noFmaskLabel", side));
        include->setBuddy(s.mask);
        exclude->setBuddy(s.excludeMask);
        grid->addWidget(include, 1, 0);
        grid->addWidget(s.mask, 1, 1);
        grid->addWidget(exclude, 2, 0);
        grid->addWidget(s.excludeMask, 2, 1);
        groups->addWidget(group, 1);
    }
    layout->addLayout(groups);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* range = new QHBoxLayout;
    range->addWidget(checkRow(addCheck("SizeBox1", &Options::SizeBox1, page)));
    m_sizeMin = named(new QLineEdit(page), QStringLiteral("SizeMin"));
    m_sizeMax = named(new QLineEdit(page), QStringLiteral("SizeMax"));
    // The size edits get digit-only filtering, and text aligned right like a number.
    for (QLineEdit* edit : {m_sizeMin, m_sizeMax}) {
        installSizeFilter(edit);
        edit->setAlignment(Qt::AlignRight);
        // Either edit stores both values, so one handler serves them both.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_options.SizeMin = textOf(m_sizeMin);
            m_options.SizeMax = textOf(m_sizeMax);
        });
    }
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_sizeMin, 1);
    rangeRow->addWidget(named(new QLabel(page), QStringLiteral("Label6")));
    rangeRow->addWidget(m_sizeMax, 1);
    rangeRow->addWidget(named(new QLabel(page), QStringLiteral("Label7")));
    left->addLayout(range);
    left->addLayout(rangeRow);
    left->addWidget(checkRow(addCheck("SizeZeroChk", &Options::SizeZeroChk, page)));
    left->addWidget(checkRow(addCheck("FileNSameChk", &Options::FileNSameChk, page)));
    left->addWidget(checkRow(addCheck("PathNSameChk", &Options::PathNSameChk, page)));
    left->addStretch(1);
    lower->addLayout(left, 1);

    auto* priorityPanel = named(new QWidget(page), QStringLiteral("DelChkPnl"));
    auto* priority = new QVBoxLayout(priorityPanel);
    priority->setContentsMargins(0, 0, 0, 0);
    m_priorityLabel = named(new QLabel(priorityPanel), QStringLiteral("DelChkLbl"));
    m_priority = named(new PriorityList(priorityPanel), QStringLiteral("DelChkList"));
    // The list shows all its rules without a vertical scroll bar.
    m_priority->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_priority, &PriorityList::rulesChanged, this, [this] {
        // Any change to the rules in the list is copied to the options at once.
        m_options.DelChkList = m_priority->rules();
    });
    priority->addWidget(m_priorityLabel);
    priority->addWidget(m_priority, 1);
    lower->addWidget(priorityPanel, 1);
    layout->addLayout(lower, 1);
    return page;
}

QWidget* MainWindow::buildArchivesPage()
{
    auto* page = named(new QWidget, QStringLiteral("TabSheet5"));
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        SideControls& s = m_sides[static_cast<size_t>(side)];
        auto* group = named(new QGroupBox(page), sideName("GroupBox", side + 4));
        auto* box = new QVBoxLayout(group);
        box->addWidget(named(new QLabel(group),
                             side == 0 ? QStringLiteral("Label8") : QStringLiteral("Label15")));
        auto* grid = new QGridLayout;
        // The archive mask edits and their labels are kept per side so refresh can enable them
        // together.
        s.archiveMask = addMaskEdit("ArcFmask", &SideOptions::ArcFmask, side);
        s.archiveExcludeMask = addMaskEdit("noArcFmask", &SideOptions::noArcFmask, side);
        s.archiveMaskLabel = named(new QLabel(group), sideName("ArcFmaskLabel", side));
        s.archiveExcludeMaskLabel = named(new QLabel(group), sideName("noArcFmaskLabel", side));
        s.archiveMaskLabel->setBuddy(s.archiveMask);
        s.archiveExcludeMaskLabel->setBuddy(s.archiveExcludeMask);
        grid->addWidget(s.archiveMaskLabel, 0, 0);
        grid->addWidget(s.archiveMask, 0, 1);
        grid->addWidget(s.archiveExcludeMaskLabel, 1, 0);
        grid->addWidget(s.archiveExcludeMask, 1, 1);
        box->addLayout(grid);

        auto* panel = named(new QWidget(group), sideName("ArcPnl", side));
        auto* types = new QGridLayout(panel);
        types->setContentsMargins(0, 0, 0, 0);
        types->addWidget(named(new QLabel(panel),
                               side == 0 ? QStringLiteral("Label10") : QStringLiteral("Label11")),
                         0,
                         0,
                         1,
                         3);
        for (int type = 0; type < kArchiveTypeCount; ++type) {
            auto* check = named(new QCheckBox(QString::fromLatin1(kTypeCaptions[type]), panel),
                                sideName(kTypeNames[type], side));
            s.types[static_cast<size_t>(type)] = check;
            // Types fill a three-column grid below the label on row 0: type 4 (.tar) goes to row 1
            // + 4 / 3 = 2, column 4 % 3 = 1.
            types->addWidget(check, 1 + type / 3, type % 3);
            connect(check, &QCheckBox::toggled, this, [this, side, type](bool checked) {
                // Each type box writes its entry of the side's ArcTypeChk and goes through
                // sideChanged.
                m_options.Side[static_cast<size_t>(side)].ArcTypeChk[static_cast<size_t>(type)] =
                    checked;
                sideChanged(side);
            });
        }
        box->addWidget(panel);
        box->addStretch(1);
        groups->addWidget(group, 1);
    }
    layout->addLayout(groups, 1);
    layout->addWidget(checkRow(addCheck("ArcExeChk", &Options::ArcExeChk, page)));
    layout->addWidget(checkRow(addCheck("ArcAllChk", &Options::ArcAllChk, page)));
    layout->addWidget(checkRow(addCheck("ArcErrChk", &Options::ArcErrChk, page)));
    auto* details = named(new QLabel(page), QStringLiteral("JoukenSetsumei"));
    QFont underlined;
    underlined.setUnderline(true);
    // The details label is drawn underlined and shows the What's This cursor over it.
    details->setFont(underlined);
    details->setCursor(Qt::WhatsThisCursor);
    layout->addWidget(details);
    return page;
}

QWidget* MainWindow::buildOtherPage()
{
    auto* page = named(new QWidget, QStringLiteral("TabSheet3"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkRow(addCheck("DiffListChk", &Options::DiffListChk, page)));
    layout->addWidget(checkRow(addCheck("CheckDelDir", &Options::CheckDelDir, page)));
    layout->addWidget(checkRow(addCheck("CheckLog", &Options::CheckLog, page)));
    layout->addWidget(checkRow(addCheck("CheckTrash", &Options::CheckTrash, page)));
    auto* sound = named(new DropGroupBox(page), QStringLiteral("SoundGroup"));
    sound->setAcceptFiles(true);
    auto* soundLayout = new QVBoxLayout(sound);
    m_soundFile = named(new QLineEdit(sound), QStringLiteral("SndFName"));
    // A drop on the edit goes to the box: an edit would take a dropped file as text.
    m_soundFile->setAcceptDrops(false);
    soundLayout->addWidget(m_soundFile);
    connect(m_soundFile, &QLineEdit::textEdited, this, [this] {
        m_options.SndFName = textOf(m_soundFile);
    });
    connect(
        sound, &DropGroupBox::filesDropped, this, [this](const std::vector<std::string>& paths) {
            // Only the first dropped path is kept; refresh writes it into the edit.
            if (!paths.empty()) {
                m_options.SndFName = paths.front();
                refresh();
            }
        });
    layout->addWidget(sound);
    layout->addStretch(1);
    return page;
}

QWidget* MainWindow::buildAdvancedPage()
{
    auto* page = named(new QWidget, QStringLiteral("TabSheet4"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(named(new QLabel(page), QStringLiteral("Label19")));
    auto* grid = new QGridLayout;
    // Adds a labelled combo box of numbers on the grid row; the option stores the chosen index,
    // not the number shown.
    const auto addList = [&](const char* labelName,
                             const char* name,
                             const auto& items,
                             int Options::*field,
                             int row) {
        auto* label = named(new QLabel(page), QString::fromLatin1(labelName));
        auto* list = named(new QComboBox(page), QString::fromLatin1(name));
        for (int32_t item : items) {
            list->addItem(QString::number(item));
        }
        label->setBuddy(list);
        grid->addWidget(label, row, 0);
        grid->addWidget(list, row, 1);
        // Connected after the items are added, so filling the list does not overwrite the option
        // with index 0.
        connect(list, &QComboBox::currentIndexChanged, this, [this, field](int index) {
            m_options.*field = index;
        });
        return list;
    };
    m_logLines = addList("LogLineLabel", "LogLineMax", kLogLineItems, &Options::LogLineMax, 0);
    m_sameList = addList("SameListLabel", "SameListMax", kSameListItems, &Options::SameListMax, 1);
    m_diffList = addList("DiffListLabel", "DiffListMax", kDiffListItems, &Options::DiffListMax, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addWidget(checkRow(addCheck("CheckHidden", &Options::CheckHidden, page)));
    layout->addWidget(checkRow(addCheck("CheckSystem", &Options::CheckSystem, page)));
    // The association with .vsk files is the desktop's, not an option of the settings file:
    // the box writes or removes it at once.
    auto* associate = named(new QCheckBox(page), QStringLiteral("kanrenChk"));
    layout->addWidget(checkRow(associate));
    connect(associate, &QCheckBox::toggled, this, [this, associate](bool on) {
        // Without an associate service the box toggles and nothing is written.
        if (!m_services.associate) {
            return;
        }
        if (const std::string error = m_services.associate(on); !error.empty()) {
            // A failed change is reported and the box set back with signals blocked, so this
            // handler does not run again for the undo.
            QMessageBox::warning(this, displayText(kProgramTitle), displayText(error));
            const QSignalBlocker block(associate);
            associate->setChecked(!on);
        }
    });
    // The save-on-exit box is an ordinary option, stored like the other checks.
    layout->addWidget(checkRow(addCheck("s_hozon", &Options::saveOnExit, page)));
    layout->addStretch(1);
    return page;
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QString());
    file->setObjectName(QStringLiteral("File1"));
    QAction* open = file->addAction(QString());
    open->setObjectName(QStringLiteral("OptLoad"));
    QAction* save = file->addAction(QString());
    save->setObjectName(QStringLiteral("OptSave"));
    file->addSeparator();
    QAction* exit = file->addAction(QString());
    exit->setObjectName(QStringLiteral("Exit1"));
    connect(open, &QAction::triggered, this, [this] {
        // An empty path means the dialog was cancelled.
        if (const std::string path = m_services.chooseFileToOpen(); !path.empty()) {
            loadSettings(path);
        }
    });
    connect(save, &QAction::triggered, this, [this] {
        if (const std::string path = m_services.chooseFileToSave(); !path.empty()) {
            saveSettings(path);
        }
    });
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QString());
    help->setObjectName(QStringLiteral("help"));
    QAction* contents = help->addAction(QString());
    contents->setObjectName(QStringLiteral("helpOpen"));
    // The contents entry is hidden and disabled but still gets its caption from retranslate by
    // name.
    contents->setVisible(false);
    contents->setEnabled(false);
    m_hintAction = help->addAction(QString());
    m_hintAction->setObjectName(QStringLiteral("HintChk"));
    m_hintAction->setCheckable(true);
    // The action starts from the options at construction; setOptions sets it again after a load.
    m_hintAction->setChecked(m_options.HintChk);
    connect(m_hintAction, &QAction::toggled, this, [this](bool on) {
        m_options.HintChk = on;
        // Turning hints on or off rewrites every tooltip at once.
        applyHints();
    });

    QMenu* language = help->addMenu(QString());
    language->setObjectName(QStringLiteral("LanguageMenu"));
    m_languageMenu = language;
    // A QActionGroup is exclusive by default, so only one language entry can be checked.
    auto* group = new QActionGroup(language);
    m_japaneseAction = language->addAction(QString());
    m_japaneseAction->setObjectName(QStringLiteral("JapaneseItem"));
    m_englishAction = language->addAction(QString());
    m_englishAction->setObjectName(QStringLiteral("EnglishItem"));
    for (QAction* item : {m_japaneseAction, m_englishAction}) {
        item->setCheckable(true);
        group->addAction(item);
    }
    const auto choose = [this](Language chosen) {
        // changeLanguage calls retranslate as its callback; a failed Status is shown with its
        // message.
        const Status saved = changeLanguage(chosen, [this] { retranslate(); });
        if (!saved) {
            QMessageBox::warning(
                this, displayText(kProgramTitle), displayText(saved.error().message()));
        }
    };
    connect(m_japaneseAction, &QAction::triggered, this, [choose] { choose(Language::Japanese); });
    connect(m_englishAction, &QAction::triggered, this, [choose] { choose(Language::English); });

    QAction* about = help->addAction(QString());
    about->setObjectName(QStringLiteral("verinfo"));
    connect(about, &QAction::triggered, this, [this] {
        if (!m_aboutBox) {
            // The about box is made on first use and kept as the window's child.
            m_aboutBox = new AboutBox(this);
        }
        m_aboutBox->retranslate();
        m_aboutBox->exec();
    });
}

// ---------------------------------------------------------------------------------------------
// Rules

void MainWindow::sideChanged(int side)
{
    // While refresh writes the controls, handlers that still fire must neither mirror nor refresh
    // again.
    if (m_refreshing) {
        return;
    }
    // mirrorOptions gets the side that changed; refresh then shows whatever it altered on either
    // side.
    mirrorOptions(m_options, side);
    refresh();
}

void MainWindow::archiveBoxToggled(int side, bool checked)
{
    if (m_refreshing) {
        return;
    }
    if (checked && m_services.loadArchiveBackend) {
        // Turning archives on loads the backend first; on failure the warning is shown and the box
        // is stored as off, which refresh then shows.
        if (const std::string reason = m_services.loadArchiveBackend(); !reason.empty()) {
            QMessageBox::warning(this,
                                 displayText(kProgramTitle),
                                 displayText(programTextOf(archiveLibraryMissing(), reason)));
            checked = false;
        }
    }
    m_options.Side[static_cast<size_t>(side)].ArcChk = checked;
    sideChanged(side);
    refresh();
}

void MainWindow::setOptions(const Options& options)
{
    // Options are replaced whole; the controls follow from refresh below.
    m_options = options;
    // The action's toggled handler stores the same HintChk again, so setting it here changes
    // nothing else in the options.
    m_hintAction->setChecked(m_options.HintChk);
    // Set unconditionally here, while refresh sets the rules only when the list in the options is
    // not empty.
    m_priority->setRules(m_options.DelChkList);
    refresh();
    applyHints();
}

void MainWindow::refresh()
{
    // Every handler reached while this is true returns at once, including those of signals not
    // blocked below, such as the tree's directoryChanged from setFolderAttributes.
    m_refreshing = true;
    // Support is read on each refresh, so a backend loaded since the last one shows at once.
    const ArchiveSupport archives =
        m_services.archiveSupport ? m_services.archiveSupport() : ArchiveSupport{};
    const MainViewState view = viewState(m_options, archives);
    for (auto& [box, field] : m_checks) {
        setCheckedQuietly(box, m_options.*field);
    }
    for (size_t side = 0; side < 2; ++side) {
        SideControls& s = m_sides[side];
        const SideOptions& o = m_options.Side[side];
        const SideView& v = view.side[side];
        setCheckedQuietly(s.subfolders, o.SubDirChk);
        setCheckedQuietly(s.archives, o.ArcChk);
        setTextQuietly(s.mask, o.Fmask);
        setTextQuietly(s.excludeMask, o.noFmask);
        setTextQuietly(s.archiveMask, o.ArcFmask);
        setTextQuietly(s.archiveExcludeMask, o.noArcFmask);
        for (size_t type = 0; type < kArchiveTypeCount; ++type) {
            setCheckedQuietly(s.types[type], o.ArcTypeChk[type]);
            s.types[type]->setEnabled(v.archiveTypeEnabled[type]);
        }
        for (QWidget* w : {static_cast<QWidget*>(s.archiveMask),
                           static_cast<QWidget*>(s.archiveExcludeMask),
                           static_cast<QWidget*>(s.archiveMaskLabel),
                           static_cast<QWidget*>(s.archiveExcludeMaskLabel)}) {
            w->setEnabled(v.archiveMasksEnabled);
        }
        // The tree is moved only when its folder differs, with its signals blocked so the move is
        // not handled as the user's.
        if (s.tree->directory() != o.DirList) {
            const QSignalBlocker block(s.tree);
            s.tree->setDirectory(o.DirList);
        }
        // The tree's folder attributes follow the options through searchAttributeMask on every
        // refresh.
        s.tree->setFolderAttributes(searchAttributeMask(m_options));
        showFolderList(static_cast<int>(side));
    }
    findChild<QCheckBox*>(QStringLiteral("DelChk"))->setEnabled(view.confirmDeleteEnabled);
    m_sizeMin->setEnabled(view.sizeRangeEnabled);
    m_sizeMax->setEnabled(view.sizeRangeEnabled);
    findChild<QCheckBox*>(QStringLiteral("SizeZeroChk"))->setEnabled(view.zeroSizeEnabled);
    findChild<QCheckBox*>(QStringLiteral("PathNSameChk"))->setEnabled(view.relativePathsEnabled);
    m_priority->setEnabled(view.priorityEnabled);
    m_priorityLabel->setEnabled(view.priorityEnabled);
    // The archives tab is hidden or shown by viewState, which takes the archive support into
    // account.
    m_pages->setTabVisible(m_pages->indexOf(m_archivesPage), view.archivesPageVisible);
    for (auto& [box, label] : m_wrapLabels) {
        // A wrap label follows its box's enabled state, so the caption looks disabled too and
        // eventFilter ignores clicks on it.
        label->setEnabled(box->isEnabled());
    }
    setTextQuietly(m_sizeMin, m_options.SizeMin);
    setTextQuietly(m_sizeMax, m_options.SizeMax);
    setTextQuietly(m_soundFile, m_options.SndFName);
    for (auto [list, index] : {std::pair{m_logLines, m_options.LogLineMax},
                               std::pair{m_sameList, m_options.SameListMax},
                               std::pair{m_diffList, m_options.DiffListMax}}) {
        const QSignalBlocker block(list);
        // Clamping keeps a loaded index in range: on a list of 5 items an index of 9 selects item
        // 4, and -1 selects item 0.
        list->setCurrentIndex(std::clamp(index, 0, list->count() - 1));
    }
    // An empty rule list in the options leaves the list's current rules as they are.
    if (m_priority->rules() != m_options.DelChkList && !m_options.DelChkList.empty()) {
        m_priority->setRules(m_options.DelChkList);
    }
    m_refreshing = false;
}

void MainWindow::showFolderList(int side)
{
    SideControls& s = m_sides[static_cast<size_t>(side)];
    const std::vector<std::string>& entries = m_options.Side[static_cast<size_t>(side)].DirListBox;
    // The list is rebuilt only when its stored bytes differ from the options, so its selection
    // survives ordinary refreshes.
    bool same = s.list->count() == static_cast<int>(entries.size());
    for (int row = 0; same && row < s.list->count(); ++row) {
        const QByteArray shown = s.list->item(row)->data(Qt::UserRole).toByteArray();
        // Raw bytes are compared, not display texts, since two names that are not UTF-8 can show
        // as the same text.
        same = shown == QByteArray::fromStdString(entries[static_cast<size_t>(row)]);
    }
    if (!same) {
        const QSignalBlocker block(s.list);
        s.list->clear();
        for (const std::string& entry : entries) {
            auto* item = new QListWidgetItem(displayText(entry), s.list);
            // Each item keeps its raw path in UserRole while showing the display text.
            item->setData(Qt::UserRole, QByteArray::fromStdString(entry));
        }
    }
    // An empty list shows the tree, so a side with no collected folders browses instead.
    s.stack->setCurrentWidget(entries.empty() ? static_cast<QWidget*>(s.tree)
                                              : static_cast<QWidget*>(s.list));
}

// ---------------------------------------------------------------------------------------------
// Start-up and closing

void MainWindow::startUp(const StartupRequest& request)
{
    // A missing program file reads as empty; a user's file that cannot be read says why.
    loadSettings(request.settingsFile);
    // The desktop's association state is shown with signals blocked, so the toggled handler does
    // not write it back.
    if (m_services.associationAtStartup) {
        auto* associate = findChild<QCheckBox*>(QStringLiteral("kanrenChk"));
        const QSignalBlocker block(associate);
        associate->setChecked(m_services.associationAtStartup());
    }
    retranslate();
    auto* autoRunBox = findChild<QCheckBox*>(QStringLiteral("AutoRunChk"));
    // The auto-run box is cleared first and set only for a requested run; a refused start clears
    // it again, so the session then behaves as an ordinary one and closeEvent saves the settings.
    autoRunBox->setChecked(false);
    if (request.autoRunFileMissing) {
        QMessageBox::warning(this, displayText(kProgramTitle), uiMessage(MessageId::kFileNotFound));
    } else if (request.autoRun) {
        autoRunBox->setChecked(true);
        if (!start()) {
            autoRunBox->setChecked(false);
        }
    }
}

bool MainWindow::autoRun() const
{
    // Read from the hidden box by name, so it reflects the clears made by startUp and by a stopped
    // run.
    return findChild<QCheckBox*>(QStringLiteral("AutoRunChk"))->isChecked();
}

// ---------------------------------------------------------------------------------------------
// Runs

bool MainWindow::runInProgress() const
{
    // A run counts as in progress while the engine's phase is running and until the progress
    // window has seen its end, so both must be done before another start or a close.
    return phaseIsRunning(m_engine->phase()) || !m_progressWindow->hasRunEnded();
}

void MainWindow::waitForWorker()
{
    waitAndFreeWorker(m_worker, *m_engine);
}

bool MainWindow::start()
{
    // A second start during a run is refused without a message.
    if (runInProgress()) {
        return false;
    }
    // Every refusal shows its text and makes start return false.
    const auto refuse = [this](const std::string& text) {
        QMessageBox::warning(this, displayText(kProgramTitle), displayText(text));
        return false;
    };
    const ArchiveSupport archives =
        m_services.archiveSupport ? m_services.archiveSupport() : ArchiveSupport{};
    JobEnvironment environment;
    environment.supportedArchiveTypes = archives.typeSupported;
    environment.autoRun = findChild<QCheckBox*>(QStringLiteral("AutoRunChk"))->isChecked();
    environment.logFilePath = programLogFile();
    RunDisplaySettings display;
    // The previous run's worker has ended (no run is in progress): free it before the job
    // it read is written again.
    waitForWorker();
    // The job belongs to the engine and is filled in place; the worker reads it from there.
    CompareJob& job = m_engine->job();
    job.searchAttributes = searchAttributeMask(m_options);
    // A refusal from building the job comes back as an enum and is turned into its message here.
    if (const JobRefusal refusal = buildCompareJob(m_options, environment, job, display);
        refusal != JobRefusal::None) {
        return refuse(jobRefusalText(refusal));
    }
    if (!m_engine->allocateCompareBuffer(CompareEngine::kCompareBufferSize)) {
        return refuse(messageText(MessageId::kCompareBufferFailed));
    }
    // The backend is loaded only when one side searches archives, so a missing library does not
    // block an ordinary run.
    if ((job.searchesArchives(kSource) || job.searchesArchives(kDestination))
        && m_services.loadArchiveBackend) {
        if (const std::string reason = m_services.loadArchiveBackend(); !reason.empty()) {
            return refuse(programTextOf(archiveLibraryMissing(), reason));
        }
    }
    // The trash is checked only when files will be deleted and deletion goes to the trash.
    if (!job.noDelete && job.useTrash) {
        if (const Status trash = trashAvailable(); !trash) {
            return refuse(trash.error().message());
        }
    }

    if (!display.logFilePath.empty()) {
        // The log goes beside the program's settings file, whose folder may not exist yet; a
        // folder that cannot be made shows as a failed write of the log.
        std::error_code ignored;
        std::filesystem::create_directories(
            std::filesystem::path(display.logFilePath).parent_path(), ignored);
    }
    // The order matters: the windows are hidden and the main window disabled, the run shown and
    // the language locked, the engine prepared, and the worker made last on a prepared engine.
    m_progressWindow->hide();
    setEnabled(false);
    hide();
    m_progressWindow->startRun(display);
    m_languageMenu->setEnabled(false);
    m_engine->prepareStart();
    m_worker = std::make_unique<RunThread>(*m_engine, m_progressWindow->desktopUi());
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close during a run stops the run and is refused; the window closes once it has ended.
    if (runInProgress()) {
        // The stop request lets the run end early; the close is refused for now.
        m_engine->requestStop();
        event->ignore();
        return;
    }
    // The options go to the program's own file for the next start (what it restores follows
    // "Save settings on exit"), except after an automatic run, which changes nothing.
    if (!autoRun()) {
        // An empty path stands for the program's own settings file.
        saveSettings(std::string());
    }
    // The worker is joined before Qt closes the window.
    waitForWorker();
    QMainWindow::closeEvent(event);
    // Emitted only when the close goes through, after the base handler has accepted it.
    emit closedForGood();
}

// ---------------------------------------------------------------------------------------------
// Folder lists

void MainWindow::addFolder(int side)
{
    SideOptions& o = m_options.Side[static_cast<size_t>(side)];
    std::string folder;
    // In list mode, or when the tree is at the Computer level, the chooser supplies the folder;
    // otherwise the tree's current folder is added, so with the tree at /home/a and no list yet,
    // /home/a becomes the first entry.
    if (o.listMode() || o.DirList.empty()) {
        folder = m_services.chooseFolder ? m_services.chooseFolder() : std::string();
        if (folder.empty()) {
            return;
        }
    } else {
        folder = o.DirList;
    }
    FolderList list(m_services.folders);
    // The entries move into FolderList, which applies the subfolder setting in add, and come back
    // out afterwards.
    list.setEntries(std::move(o.DirListBox));
    list.add({folder}, o.SubDirChk);
    o.DirListBox = list.entries();
    sideChanged(side);
}

void MainWindow::removeSelectedFolders(int side)
{
    SideControls& s = m_sides[static_cast<size_t>(side)];
    SideOptions& o = m_options.Side[static_cast<size_t>(side)];
    std::vector<size_t> selected;
    // Rows identify the entries because showFolderList keeps the list item for item in the order
    // of the options' entries.
    for (const QListWidgetItem* item : s.list->selectedItems()) {
        selected.push_back(static_cast<size_t>(s.list->row(item)));
    }
    FolderList list(m_services.folders);
    list.setEntries(std::move(o.DirListBox));
    // FolderList removes the entries at the collected rows, and the result replaces the side's
    // list.
    list.remove(std::move(selected));
    o.DirListBox = list.entries();
    sideChanged(side);
}

void MainWindow::clearFolders(int side)
{
    // Clearing empties the list, so showFolderList switches the side back to the tree.
    m_options.Side[static_cast<size_t>(side)].DirListBox.clear();
    sideChanged(side);
}

void MainWindow::dropFolders(int side, const std::vector<std::string>& paths)
{
    SideOptions& o = m_options.Side[static_cast<size_t>(side)];
    std::vector<std::string> resolved;
    resolved.reserve(paths.size());
    for (const std::string& path : paths) {
        // Each dropped path goes through resolveDroppedPath before the whole drop is added at
        // once.
        resolved.push_back(resolveDroppedPath(path));
    }
    FolderList list(m_services.folders);
    list.setEntries(std::move(o.DirListBox));
    // The whole drop is added in one call with the side's subfolder setting, like a single chosen
    // folder.
    list.add(resolved, o.SubDirChk);
    o.DirListBox = list.entries();
    sideChanged(side);
}

// ---------------------------------------------------------------------------------------------
// Settings files

bool MainWindow::loadSettings(const std::string& path)
{
    // The file is read into a copy, so a read that fails leaves the current options untouched.
    Options loaded = m_options;
    const ArchiveSupport archives =
        m_services.archiveSupport ? m_services.archiveSupport() : ArchiveSupport{};
    const Result<SettingsLoadReport> report =
        loadSettingsFile(loaded, path, programIniFile(), archives.loaded);
    if (!report) {
        QMessageBox::warning(
            this, displayText(kProgramTitle), displayText(report.error().message()));
        return false;
    }
    setOptions(loaded);
    // The progress window takes its own size and position from the loaded values.
    m_progressWindow->applyLayout(loaded);
    // The window is resized to the saved scale, and resizeEvent then works the zoom out from the
    // new size; a maximised window keeps its size.
    if (loaded.ZoomPercent != m_zoom && !isMaximized()) {
        // The saved size, as the scale it gave.
        resize(scaled(m_baseClient.width(), loaded.ZoomPercent),
               scaled(m_baseClient.height(), loaded.ZoomPercent));
    }
    // The title names the settings file now in use.
    setWindowTitle(displayText(settingsCaption(path)));
    return true;
}

bool MainWindow::saveSettings(const std::string& path)
{
    // Only the copy gets the layout and size values, so the live options keep what the user set.
    Options saved = m_options;
    m_progressWindow->storeLayout(saved);
    saved.ZoomPercent = m_zoom;
    // The size is stored as the one the current zoom gives, not the window's actual size.
    saved.MainWinWidth = clientWidthForZoom(m_zoom);
    saved.MainWinHeight = scaled(kBaseClientHeight, m_zoom);
    // Qualified with the namespace so it calls the file-writing function, not this member.
    const Status status = vesk::saveSettings(saved, path);
    if (!status) {
        QMessageBox::warning(
            this, displayText(kProgramTitle), displayText(status.error().message()));
        return false;
    }
    // The title names the file just written.
    setWindowTitle(displayText(settingsCaption(path)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Language and hints

void MainWindow::retranslate()
{
    // Qt's own texts are switched first, so dialogs made below use the new language.
    applyQtLanguage();
    const bool english = currentLanguage() == Language::English;
    for (const ControlCaption& caption : mainWindowCaptions()) {
        const QString name = displayText(caption.objectName);
        const QString text = uiMessage(caption.id);
        // A name may belong to a tab page, so tabs come first; after that the first control kind
        // found by the name gets the text, check boxes before other buttons.
        if (auto* tab = findChild<QWidget*>(name); tab && m_pages->indexOf(tab) >= 0) {
            m_pages->setTabText(m_pages->indexOf(tab), text);
        } else if (auto* check = findChild<QCheckBox*>(name)) {
            check->setText(text);
            // The accessible name keeps the caption for a check box that loses its visible text to
            // a wrap label in English.
            check->setAccessibleName(text);
        } else if (auto* button = findChild<QAbstractButton*>(name)) {
            button->setText(text);
        } else if (auto* label = findChild<QLabel*>(name)) {
            label->setText(text);
        } else if (auto* group = findChild<QGroupBox*>(name)) {
            group->setTitle(text);
        } else if (auto* menu = findChild<QMenu*>(name)) {
            menu->setTitle(text);
        } else if (auto* action = findChild<QAction*>(name)) {
            action->setText(text);
        }
    }
    (void)english;
    m_japaneseAction->setChecked(currentLanguage() == Language::Japanese);
    m_englishAction->setChecked(currentLanguage() == Language::English);
    for (SideControls& s : m_sides) {
        // The Computer row's caption is set in both trees, which rebuild their first row with it.
        s.tree->setMyComputerCaption(uiMessage(MessageId::kMyComputer));
    }
    // The long captions wrap in English only.
    const bool wrap = currentLanguage() == Language::English;
    // In English the caption moves from the box, just set above, to its label and the box is left
    // blank; in Japanese the label is emptied and hidden and the box keeps the caption.
    for (auto& [box, label] : m_wrapLabels) {
        label->setText(wrap ? box->text() : QString());
        label->setVisible(wrap);
        if (wrap) {
            box->setText(QString());
        }
    }
    m_priority->retranslate();
    // Hints depend on the language, so they are rebuilt after every change.
    applyHints();
    if (m_progressWindow) {
        m_progressWindow->retranslate();
    }
    if (m_addFolderDialog) {
        m_addFolderDialog->retranslate();
    }
    if (m_aboutBox) {
        m_aboutBox->retranslate();
    }
}

void MainWindow::applyHints()
{
    for (const ControlHint& hint : mainWindowHints()) {
        if (auto* widget = findChild<QWidget*>(displayText(hint.objectName))) {
            // With hints off every listed control gets an empty tooltip, which removes any shown
            // before.
            widget->setToolTip(m_options.HintChk ? displayText(hintText(hint)) : QString());
        }
    }
    for (auto& [box, label] : m_wrapLabels) {
        // A wrap label copies its box's tooltip, so the hint shows over the caption too.
        label->setToolTip(box->toolTip());
    }
    if (auto* details = findChild<QWidget*>(displayText(kAlwaysHintedControl))) {
        // This control's tip is set whatever HintChk says.
        details->setToolTip(uiMessage(kAlwaysHintedMessage));
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (auto& [box, label] : m_wrapLabels) {
            // A release on a wrap label clicks its box only when the box is enabled, so a disabled
            // option cannot be changed through its caption.
            if (watched == label && box->isEnabled()) {
                box->click();
                return true;
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        SideControls& s = m_sides[static_cast<size_t>(side)];
        if (!s.list) {
            continue; // still being built
        }
        if (watched == s.list && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            // Delete in a side's list removes the selected entries, like the menu's Remove.
            removeSelectedFolders(side);
            return true;
        }
        // A folder entry's full text shows as a hint only when the entry does not fit.
        if (watched == s.list->viewport() && event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QListWidgetItem* item = s.list->itemAt(help->pos());
            // The 5 pixels allow for the item's margin: with a viewport 200 pixels wide, an entry
            // drawn 210 pixels wide shows its tip and one 190 pixels wide does not.
            const int room = s.list->viewport()->width() - 5;
            if (item && s.list->fontMetrics().horizontalAdvance(item->text()) > room) {
                QToolTip::showText(help->globalPos(), item->text(), s.list->viewport());
            } else {
                QToolTip::hideText();
            }
            // The event is consumed in both cases, so no other tooltip shows over the list.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Zoom

void MainWindow::recordLayout()
{
    // The application font's size is the base that every zoom scales from.
    m_basePointSize = QApplication::font().pointSizeF();
    const QSize hint = minimumSizeHint();
    // The base client size is at least the design size and at least what the controls need.
    m_baseClient =
        QSize(std::max(kBaseClientWidth, hint.width()), std::max(kBaseClientHeight, hint.height()));
    for (QLayout* layout : findChildren<QLayout*>()) {
        const QMargins m = layout->contentsMargins();
        // Margins and spacing are recorded at 100% so applyZoom always scales from the originals
        // and never compounds one zoom onto another.
        m_layoutMetrics.push_back(
            {layout, {m.left(), m.top(), m.right(), m.bottom(), layout->spacing()}});
    }
    // The base size is also the minimum, so the window never shrinks below its design scale.
    setMinimumSize(m_baseClient);
    resize(m_baseClient);
}

void MainWindow::applyZoom(int percent)
{
    percent = clampZoom(percent);
    // The guard stops a resize caused by the font change from calling applyZoom again while it
    // runs; an unchanged scale does nothing.
    if (m_zooming || percent == m_zoom) {
        return;
    }
    m_zooming = true;
    QFont font = this->font();
    // A 9-point base at 150% gives 13.5 points.
    font.setPointSizeF(m_basePointSize * percent / 100.0);
    setFont(font);
    QFont tip = QToolTip::font();
    tip.setPointSizeF(m_basePointSize * percent / 100.0);
    // Tooltips take the same scaled size as the window's font.
    QToolTip::setFont(tip);
    for (auto& [layout, m] : m_layoutMetrics) {
        layout->setContentsMargins(scaled(m[0], percent),
                                   scaled(m[1], percent),
                                   scaled(m[2], percent),
                                   scaled(m[3], percent));
        // A negative spacing means the layout's default and is left alone.
        if (m[4] >= 0) {
            layout->setSpacing(scaled(m[4], percent));
        }
    }
    for (SideControls& s : m_sides) {
        // The trees scale their icons, indent and row height themselves; their font comes from the
        // window.
        s.tree->setZoom(percent);
    }
    m_zoom = percent;
    // The scale is also stored as a property on the window, where other code can read it.
    setProperty(kZoomProperty, percent);
    if (m_addFolderDialog) {
        // An open folder dialog is scaled along with the window.
        m_addFolderDialog->scaleDialog(percent);
    }
    m_zooming = false;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The default QSize is empty until recordLayout runs, so resizes during construction leave the
    // zoom alone.
    if (m_baseClient.isEmpty()) {
        return;
    }
    // The scale follows the window's width against its design width; a maximised window takes
    // the smaller of the width's and the height's scale, so everything stays visible.
    applyZoom(zoomForResize({event->size().width(), event->size().height()},
                            isMaximized(),
                            {m_baseClient.width(), m_baseClient.height()}));
}

} // namespace vesk
