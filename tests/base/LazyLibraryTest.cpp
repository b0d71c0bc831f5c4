/*
 * Checks LazyLibrary, which loads a shared library by soname and looks up a list of symbols;
 * load() answers whether all of them were found, and error() says why not.
 */
#include "base/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace vesk {
namespace {

// The C library is always there, so loading it again only looks its functions up.
TEST(LazyLibraryTest, LooksUpEverySymbolOnceForAllThreads)
{
    LazyLibrary lib("libc.so.6", {"strlen", "strcmp"});
    std::vector<int> answers(4, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i) {
        // Four threads call load() together, and each must get true.
        threads.emplace_back([&lib, &answers, i] { answers[i] = lib.load() ? 1 : 0; });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(answers, std::vector<int>(4, 1));
    ASSERT_TRUE(lib.load()) << lib.error();
    decltype(&::strlen) length = nullptr;
    decltype(&::strcmp) compare = nullptr;
    // address(i) follows the order of the constructor's symbol list; bindFunction binds it to a
    // pointer of the matching type.
    bindFunction(length, lib.address(0));
    bindFunction(compare, lib.address(1));
    EXPECT_EQ(length("four"), 4u);
    EXPECT_LT(compare("a", "b"), 0);
    EXPECT_TRUE(lib.error().empty());
}

TEST(LazyLibraryTest, FailsWholeNamingWhatIsMissing)
{
    struct Case
    {
        const char* soname;
        std::vector<const char*> symbols;
        std::string named; // in the error
    };
    // A missing symbol between two that exist fails the whole load and is named in the error, just
    // as a missing library is.
    const Case cases[] = {
        {"libvesk-no-such-library.so.1", {"strlen"}, "libvesk-no-such-library.so.1"},
        {"libc.so.6", {"strlen", "vesk_no_such_function", "strcmp"}, "vesk_no_such_function"},
    };
    for (const Case& c : cases) {
        LazyLibrary lib(c.soname, c.symbols);
        EXPECT_FALSE(lib.load()) << c.soname;
        EXPECT_NE(lib.error().find(c.named), std::string::npos) << lib.error();
        // Asked again, it gives the same answer.
        EXPECT_FALSE(lib.load()) << c.soname;
        EXPECT_NE(lib.error().find(c.named), std::string::npos) << lib.error();
    }
}

} // namespace
} // namespace vesk
