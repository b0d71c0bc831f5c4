#pragma once

// Mask lists as the user types them ("*.jpg; *.png") turned into the form the matcher reads:
// runs of "*" merged, "?" moved in front of the "*" they follow, runs of ";" merged, every item
// ending in ";" and the ASCII letters upper-cased.

#include <string>
#include <string_view>

namespace vesk {

// The normalized mask list of a typed text:
// - a "*" absorbs the "*" and "?" that follow it; the "?" are kept, in front of one "*";
// - a run of ";" becomes one ";"; a ";" at the start is dropped; a ";" is added at the end;
// - an empty text and "*.*" become "*;" (every file);
// - only the ASCII letters are upper-cased; blanks and every other byte stay as typed.
std::string normalize(std::string_view text);

} // namespace vesk
