#pragma once

// The association of settings files ("*.vsk") with the desktop program, so that opening such a
// file starts the program with the file's path as its first argument. It lives in the user's
// freedesktop data folder ($XDG_DATA_HOME, by default ~/.local/share) as two files:
//
//   mime/packages/veskwin.xml        the MIME type application/x-vesk-settings for *.vsk, with
//                                    the description kVeskSettingsFile in the current language;
//   applications/veskwin.desktop     a desktop entry handling that type, whose Exec line starts
//                                    the program: Exec="/path/to/veskwin" %f
//
// The desktop entry is also made the user's default application for the type, in
// $XDG_CONFIG_HOME/mimeapps.list (by default ~/.config/mimeapps.list), section
// "Default Applications"; removing the association removes that line when it names this entry,
// and every other line of the file stays as it was.
//
// After a change the MIME and desktop databases are refreshed with update-mime-database and
// update-desktop-database when those tools are installed; a missing tool changes nothing.
// The program keeps no other record of the association.

#include "base/Result.h"

#include <string>
#include <string_view>

namespace vesk {

inline constexpr std::string_view kSettingsMimeType = "application/x-vesk-settings";

struct AssociationFiles
{
    std::string mimePackage;  // .../mime/packages/veskwin.xml
    std::string desktopEntry; // .../applications/veskwin.desktop
    std::string mimeApps;     // $XDG_CONFIG_HOME/mimeapps.list
};

// Where the association's files go: below $XDG_DATA_HOME when it is an absolute path, else
// below $HOME/.local/share (the password database's home folder when HOME is unset); the
// default-application list in $XDG_CONFIG_HOME, else $HOME/.config. Empty paths when no home
// folder is known.
AssociationFiles associationFiles();

enum class RefreshDatabases
{
    No,
    Yes
};

// Writes (on) or removes (off) both files. `programPath` is the absolute path of the desktop
// program; empty means the running program. Files are replaced through a temporary file, so a
// failed write leaves the old ones. Removing files that do not exist is no error. Fails, naming
// the file and the reason, when a file cannot be written or removed, or when the program path is
// not absolute or cannot stand in a desktop entry (a line break, or bytes that are not UTF-8).
Status associate(bool on,
                 const std::string& programPath = {},
                 RefreshDatabases refresh = RefreshDatabases::Yes);

// Whether both files exist, declare the type for "*.vsk" and start `programPath` (empty: the
// running program).
bool isAssociated(const std::string& programPath = {});

// The start-up check: when an association exists (the MIME file is there, whatever program it
// names), writes it again for `programPath`, so that a moved program stays associated, and
// returns true; otherwise writes nothing and returns false. A failed rewrite still returns true
// (the association exists) and reports through `error` when given.
bool refreshAssociationAtStartup(const std::string& programPath = {},
                                 RefreshDatabases refresh = RefreshDatabases::Yes,
                                 Error* error = nullptr);

// `text` (a mimeapps.list) with this program's entry as the default application of the
// settings type (`on`), or without that line when it names this entry (off). Other sections,
// keys and lines, comments included, are kept as they are.
std::string withDefaultApplication(std::string_view text, bool on);

// The Exec value that starts `programPath` with a file: the path as one quoted argument, then
// %f. Inside the quotes '"', '`', '$' and '\' are escaped with a backslash, '%' is doubled,
// and then every backslash is doubled again, as desktop-entry string values require.
std::string desktopExecLine(std::string_view programPath);

// The program an Exec value starts: its first argument with the quoting undone. Empty when the
// value is malformed.
std::string programOfExecLine(std::string_view exec);

} // namespace vesk
