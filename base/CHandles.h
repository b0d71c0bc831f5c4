#pragma once

// Owners for handles of the C library, so that each one is released where it leaves our code:
// memory from malloc (realpath, for one) and FILE streams.

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vesk {

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A string the C library allocated (realpath's result).
using MallocedString = std::unique_ptr<char, FreeDeleter>;
// An open stream, closed when the owner goes.
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

} // namespace vesk
