#pragma once

// A shared library opened on first use instead of linked: the program starts without it (and
// without the libraries it pulls in), so only a run that needs it pays for it in memory. The
// library is opened with dlopen (RTLD_NOW | RTLD_LOCAL) and its symbols are looked up with
// dlsym, all or nothing, once per process, by whichever thread asks first. A library that
// loaded stays loaded until the process ends.
//
// The caller keeps a table of function pointers typed from the library's own headers
// (decltype(&::name)), so the compiler still checks every call; bindFunction fills one entry
// from an address looked up here.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace vesk {

class LazyLibrary
{
public:
    // `soname` and the symbol names must outlive the object (string literals do). Nothing is
    // opened here.
    LazyLibrary(const char* soname, std::vector<const char*> symbols);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library and looks up every symbol on the first call; every later call, from
    // any thread, returns the first call's answer without trying again. False when the library
    // cannot be opened or lacks one of the symbols: it is then closed again and no address is
    // given.
    bool load();
    // Once load() has returned true: the address of the symbol at `index` of the list given.
    void* address(size_t index) const { return m_addresses.at(index); }
    // Once load() has returned false: why, naming the library (and the missing symbol).
    const std::string& error() const { return m_error; }

private:
    void open();

    const char* m_soname;
    std::vector<const char*> m_symbols;
    std::once_flag m_once;
    bool m_loaded = false;
    std::vector<void*> m_addresses;
    std::string m_error;
};

// Stores a looked-up address in a function pointer of the library's own type.
template <typename Function> void bindFunction(Function& pointer, void* address)
{
    pointer = reinterpret_cast<Function>(address);
}

} // namespace vesk
