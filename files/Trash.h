#pragma once

// Moving files to the desktop's trash (the freedesktop.org Trash), through GIO, which is loaded
// when the first file is trashed (files/LazyLibrary.h), not linked. GIO does the work: it picks the
// home trash ($XDG_DATA_HOME/Trash) for a file on the home folder's file system and the trash at
// the top of the file's volume ($topdir/.Trash-$uid) otherwise, writes the .trashinfo record and
// renames the file into the trash. No GLib type leaves Trash.cpp.

#include "base/Result.h"

#include <string>

namespace vesk {

// Moves the file or symbolic link at `path` (the link itself, never its target) to the trash.
// A folder is refused with EISDIR, so a folder is never trashed with its contents. When no
// trash can take the file it stays where it is; there is no fallback to deleting for good. On
// failure the error's context is GIO's message (it names the path) and its code the nearest
// errno value. When GIO cannot be loaded the code is ENOTSUP and the context names the path
// and the library.
[[nodiscard]] Status moveToTrash(const std::string& path);

// Whether the trash can be used at all: loads GIO when it is not loaded yet. On failure the code
// is ENOTSUP and the context names the library and why it could not be loaded, so a run that
// would trash files can be refused before it starts.
[[nodiscard]] Status trashAvailable();

} // namespace vesk
