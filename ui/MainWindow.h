#pragma once

// The main window: five pages of options (Main, Filters, Archives, Other, Advanced, tabs at the
// bottom), the two folder lists, the File and Help menus, Start and Exit. The window keeps its
// options in one Options value: a user's change goes into it through the rules of
// ui/model/MainWindowRules.h, and refresh() shows the result on every control with their
// signals blocked. Controls carry the objectNames the settings keys use.

#include "settings/Options.h"
#include "ui/model/CommandLine.h"
#include "ui/model/FolderList.h"
#include "ui/model/MainWindowRules.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QPushButton;

namespace vesk {

class AboutBox;
class AddFolderDialog;
class CompareEngine;
class ProgressWindow;
class RunThread;
class SystemSoundPlayer;
class DirListBox;
class DropGroupBox;
class PriorityList;

// The program's exit status when the log file could not be written during a run.
inline constexpr int kExitLogWriteFailed = 1; // as the console program's failure

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // What the window asks of the world; tests give their own.
    struct Services
    {
        FolderProbe folders = FolderProbe::system();
        // Loads the archive backend if needed: empty when it is ready, else the reason it is not.
        std::function<std::string()> loadArchiveBackend;
        // Which archive types the backend reads (asked when the rules are applied).
        std::function<ArchiveSupport()> archiveSupport;
        // Asks for the folder to add in list mode; empty when the user chose none.
        std::function<std::string()> chooseFolder;
        // Asks for a settings file to open or to save to; empty when cancelled.
        std::function<std::string()> chooseFileToOpen;
        std::function<std::string()> chooseFileToSave;
        // The association of .vsk files with the program: whether it exists (refreshed for a
        // moved program), and writing or removing it; an error's text, empty on success.
        std::function<bool()> associationAtStartup;
        std::function<std::string(bool on)> associate;

        static Services system(MainWindow& window);
    };

    explicit MainWindow(QWidget* parent = nullptr);
    MainWindow(Services services, QWidget* parent);
    ~MainWindow() override;

    const Options& options() const { return m_options; }
    // Shows `options` on every control, as loading a settings file does.
    void setOptions(const Options& options);

    // Loads or saves a settings file through the core's settings code; a failure is shown in a
    // message box and returned as false.
    bool loadSettings(const std::string& path);
    bool saveSettings(const std::string& path);

    // Sets every caption, hint and menu text in the language in force.
    void retranslate();
    // The hints shown while "Show hints" is on; off leaves only the archive explanation.
    void applyHints();

    int zoom() const { return m_zoom; }
    // Scales fonts, spacing and the folder trees to `percent` (100 to 200) of the design.
    void applyZoom(int percent);
    // The window's size at 100 %: the design size, or more when the fonts need it.
    QSize baseClientSize() const { return m_baseClient; }

    // The first showing: loads the settings (the request's file, else the program's own),
    // sets the association box from the desktop's files, applies the language and, for an
    // automatic run, starts it (or says that its file is missing).
    void startUp(const StartupRequest& request);
    // The program's own settings file is written when the window closes, unless the program
    // runs automatically.
    bool autoRun() const;

    // Start: builds the run's job from the options, refuses with a message box when it
    // cannot run, else swaps the windows and starts the worker. Returns whether it started.
    bool start();
    bool runInProgress() const;
    CompareEngine& engine() { return *m_engine; }
    ProgressWindow& progressWindow() { return *m_progressWindow; }
    // Waits for the worker of the last run, once it has ended.
    void waitForWorker();

    // The folder-list commands of a side (0 source, 1 destination), as the context menu runs them.
    void addFolder(int side);
    void removeSelectedFolders(int side);
    void clearFolders(int side);
    // A drop of paths on a side's box, in the drop's order.
    void dropFolders(int side, const std::vector<std::string>& paths);

signals:
    // The window closed for good: the program ends.
    void closedForGood();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SideControls
    {
        DropGroupBox* group = nullptr;
        QLabel* folderLabel = nullptr;
        QStackedWidget* stack = nullptr;
        DirListBox* tree = nullptr;
        QListWidget* list = nullptr;
        QCheckBox* subfolders = nullptr;
        QCheckBox* archives = nullptr;
        QLineEdit* mask = nullptr;
        QLineEdit* excludeMask = nullptr;
        QLineEdit* archiveMask = nullptr;
        QLineEdit* archiveExcludeMask = nullptr;
        QLabel* archiveMaskLabel = nullptr;
        QLabel* archiveExcludeMaskLabel = nullptr;
        std::array<QCheckBox*, kArchiveTypeCount> types{};
        QMenu* menu = nullptr;
        QAction* removeAction = nullptr;
        QAction* addAction = nullptr;
        QAction* clearAction = nullptr;
        std::string lastTreeFolder; // the tree's folder at the last click on it
    };

    void buildWindow();
    QWidget* buildMainPage();
    QWidget* buildFiltersPage();
    QWidget* buildArchivesPage();
    QWidget* buildOtherPage();
    QWidget* buildAdvancedPage();
    void buildMenus();
    void buildSideMenu(int side);
    QCheckBox* addCheck(const char* name, bool Options::*field, QWidget* parent);
    // What a layout holds for a check box: the box, or for a long caption the box with its
    // wrapping label.
    QWidget* checkRow(QCheckBox* box);
    QLineEdit* addMaskEdit(const char* name, std::string SideOptions::*field, int side);

    // A change of a side's options by the user: mirror in same-options mode, then show.
    void sideChanged(int side);
    void archiveBoxToggled(int side, bool checked);
    void refresh();
    void showFolderList(int side);
    void recordLayout();

    Services m_services;
    Options m_options;
    bool m_refreshing = false;

    QTabWidget* m_pages = nullptr;
    std::array<SideControls, 2> m_sides;
    std::vector<std::pair<QCheckBox*, bool Options::*>> m_checks;
    std::vector<std::pair<QCheckBox*, QLabel*>> m_wrapLabels;
    QLineEdit* m_sizeMin = nullptr;
    QLineEdit* m_sizeMax = nullptr;
    QLineEdit* m_soundFile = nullptr;
    QComboBox* m_logLines = nullptr;
    QComboBox* m_sameList = nullptr;
    QComboBox* m_diffList = nullptr;
    PriorityList* m_priority = nullptr;
    QLabel* m_priorityLabel = nullptr;
    QWidget* m_archivesPage = nullptr;
    QPushButton* m_start = nullptr;
    QAction* m_hintAction = nullptr;
    QAction* m_japaneseAction = nullptr;
    QAction* m_englishAction = nullptr;
    QMenu* m_languageMenu = nullptr;
    AddFolderDialog* m_addFolderDialog = nullptr;
    AboutBox* m_aboutBox = nullptr;

    // Zoom: the window's design at 100 %, recorded once.
    int m_zoom = 100;
    QSize m_baseClient;
    qreal m_basePointSize = 0;
    std::vector<std::pair<QLayout*, std::array<int, 5>>> m_layoutMetrics; // margins, spacing
    bool m_zooming = false;

    // One engine for the life of the window; the progress window shows its runs.
    std::unique_ptr<CompareEngine> m_engine;
    std::unique_ptr<SystemSoundPlayer> m_sound;
    std::unique_ptr<ProgressWindow> m_progressWindow;
    std::unique_ptr<RunThread> m_worker;
};

} // namespace vesk
