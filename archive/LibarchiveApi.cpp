/*
 * Loads libarchive once, on first need, and fills a table of its function pointers. libarchive()
 * returns the table or null, libarchiveError gives the loader's reason, and loadedLibarchive
 * aborts when called without the library.
 */
#include "archive/LibarchiveApi.h"

#include "base/LazyLibrary.h"

#include <cstdlib>

namespace vesk {

namespace {

LazyLibrary& library()
{
#define VESK_LIBARCHIVE_NAME(name) #name,
    static LazyLibrary lib(kLibarchiveSoname, {VESK_LIBARCHIVE_FUNCTIONS(VESK_LIBARCHIVE_NAME)});
#undef VESK_LIBARCHIVE_NAME
    return lib;
}

} // namespace

const LibarchiveApi* libarchive()
{
    static const LibarchiveApi* const api = []() -> const LibarchiveApi* {
        static LibarchiveApi table;
        if (!library().load()) {
            return nullptr;
        }
        size_t index = 0;
// index follows the same X-list order that named the functions in library(), so the nth address
// goes into the nth field.
#define VESK_LIBARCHIVE_BIND(name) bindFunction(table.name, library().address(index++));
        VESK_LIBARCHIVE_FUNCTIONS(VESK_LIBARCHIVE_BIND)
#undef VESK_LIBARCHIVE_BIND
        return &table;
    }();
    return api;
}

std::string libarchiveError()
{
    return libarchive() ? std::string() : library().error();
}

const LibarchiveApi& loadedLibarchive()
{
    const LibarchiveApi* api = libarchive();
    if (!api) {
        std::abort(); // a libarchive reader without libarchive: a fault of the caller
    }
    return *api;
}

} // namespace vesk
