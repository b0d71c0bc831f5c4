#pragma once

// File masks: lists like "*.TXT;README.;" matched against file names.
//
// Names are UTF-8 bytes, possibly invalid. Only the ASCII letters are folded to upper case, so a
// mask list must arrive upper-cased the same way (asciiUppered in base/Ascii.h). "?" stands for
// one whole UTF-8 character, an invalid byte counting as one character; "*" for any run of
// characters.

#include <string>
#include <string_view>

namespace vesk {

// Whether `name` matches any item of a normalized mask list (upper case, each item followed by
// ";"). The name is upper-cased and cut to at most 254 bytes, never inside a character, then
// split at its last "." into base and extension, as is each item holding a ".":
// - an item without "." is matched against the whole name;
// - against a name without ".", an item's extension must be empty or "*" and its base must match
//   the name ("README." and "README.*" both match "README");
// - against a name with ".", the item's extension must be non-empty and match the name's
//   extension, and its base the name's base ("*.TXT" matches "A.B.TXT").
// An empty list matches nothing. Never allocates.
bool matchMaskList(std::string_view masks, std::string_view name);

// Matches `text` against `pattern` left to right without backtracking: a literal run following
// "*" binds to its first occurrence in the rest of the text, so "*AB" does not match "ABXAB"
// while "*AB*" does. Bytes are compared exactly; fold case before calling.
bool wildcard(std::string_view pattern, std::string_view text);

// Bytes of the UTF-8 character starting at `pos` of a non-empty rest of `text`: 2 to 4 for a
// well-formed sequence, otherwise 1 (an ASCII byte or an invalid byte on its own).
size_t utf8CharLength(std::string_view text, size_t pos);

} // namespace vesk
