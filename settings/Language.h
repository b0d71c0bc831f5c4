#pragma once

// Where the program keeps its own settings file, and the language choice stored in it: read once
// at start-up, written whenever the user picks the other language.

#include "base/Result.h"
#include "text/Messages.h"

#include <functional>
#include <string>
#include <string_view>

namespace vesk {

// The one section of the program's settings files; the language choice and the auto-saved
// options share it, and each writer keeps the other's keys.
constexpr std::string_view kVeskSection = "VESK";
// Key of the language choice: "en" or "ja".
constexpr std::string_view kLanguageKey = "Language";

// The program's own settings file: a VeskWin.ini that exists beside the running executable
// (a portable install), else $XDG_CONFIG_HOME/VeskWin/VeskWin.ini, else
// $HOME/.config/VeskWin/VeskWin.ini. Empty when no home folder is known at all.
std::string programIniFile();

// programIniFile's rule for explicit inputs: the executable's folder and the values of
// XDG_CONFIG_HOME and HOME (null when unset). A relative XDG_CONFIG_HOME is ignored, as the XDG
// rules require. With neither variable usable the password database's home folder is used.
std::string
programIniFileFor(const std::string& executableFolder, const char* xdgConfigHome, const char* home);

// The user's interface language from the locale: the first non-empty of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG; Japanese when it names Japanese ("ja", "ja_JP.UTF-8", "ja:en"), else
// English.
Language localeLanguage();
// The same test on one locale name.
Language languageOfLocaleName(std::string_view name);

// Reads "Language" in section "VESK" of programIniFile and sets currentLanguage: "en" English,
// "ja" Japanese (either in any case), anything else, a missing key or an unreadable file the
// locale's language. Writes nothing. Returns the language set.
Language loadLanguageChoice();
// The same with an explicit settings file.
Language loadLanguageChoiceFrom(const std::string& iniPath);

// Writes the current language into programIniFile, keeping every other section and key, as UTF-8
// with a byte-order mark; creates the folder when missing. A file that exists but cannot be read
// is left alone and reported, never overwritten.
Status saveLanguageChoice();
// The same with an explicit settings file.
Status saveLanguageChoiceTo(const std::string& iniPath);

// The Language menu's action. When `language` is already current: nothing at all. Otherwise sets
// it, calls `applyToWindows` (when given), then saveLanguageChoice, in that order, and returns the
// save's result: a failure to write comes after the windows have switched.
Status changeLanguage(Language language, const std::function<void()>& applyToWindows = {});

// The home folder of the user in the password database; empty when there is none.
std::string passwordHome();

} // namespace vesk
