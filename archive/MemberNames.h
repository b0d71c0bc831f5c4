#pragma once

// Member paths as the program shows and matches them. Archives made on Japanese Windows store
// names in code page 932 (zip without the UTF-8 flag, cab, lzh, RAR4): a name from such an
// archive that is not valid UTF-8 is decoded from code page 932. Names that are neither stay as
// their bytes.

#include "base/Utf8.h"

#include <string>
#include <string_view>

namespace vesk {

// The member path of a name read from an archive of `kind`: decoded as above, then with every
// "\" turned into "/" (after decoding, since the second byte of a code page 932 character may be
// a "\").
std::string memberPathFromArchive(int kind, std::string_view raw);

} // namespace vesk
