#include "settings/Normalize.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

struct NormalizeCase
{
    std::string typed;
    std::string expected;
};

TEST(NormalizeTest, TurnsTypedMasksIntoMaskLists)
{
    const NormalizeCase cases[] = {
        // The examples the mask fields are documented with.
        {"*.txt", "*.TXT;"},
        {"**.jpg;;*.png", "*.JPG;*.PNG;"},
        {"*?.doc", "?*.DOC;"},
        {"", "*;"},
        {"*.*", "*;"},
        {"*.txt; *.doc", "*.TXT; *.DOC;"},
        // A run of wildcards keeps every "?" in front of one "*".
        {"*?*?", "??*;"},
        {"***", "*;"},
        {"?*", "?*;"},
        // Leading and trailing separators.
        {";;*.txt", "*.TXT;"},
        {"*.txt;", "*.TXT;"},
        {";", "*;"},
        {"*.*;", "*;"},
        // "*.*" among other items stays as it is.
        {"*.*;a", "*.*;A;"},
        // Only ASCII letters are upper-cased; UTF-8 names pass through whole.
        {"é*.txt", "é*.TXT;"},
        {"写真*.jpg", "写真*.JPG;"},
        {"readme.", "README.;"},
    };
    for (const NormalizeCase& c : cases) {
        EXPECT_EQ(normalize(c.typed), c.expected) << "typed: " << c.typed;
    }
}

} // namespace
} // namespace vesk
