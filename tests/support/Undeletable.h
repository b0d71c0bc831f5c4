#pragma once

// Files a deletion must fail on: immutable for root (who may delete from any folder), in a
// read-only folder for other users.

#include <string>

namespace vesk::test {

// Makes the file at `file`, in `folder`, impossible to delete. False when this machine cannot
// (a file system without the immutable flag); the test should then skip.
bool makeUndeletable(const std::string& file, const std::string& folder);
// Undoes makeUndeletable, so the test's tree can be removed.
void makeDeletable(const std::string& file, const std::string& folder);

} // namespace vesk::test
