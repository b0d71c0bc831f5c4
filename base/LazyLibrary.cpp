#include "base/LazyLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace vesk {

LazyLibrary::LazyLibrary(const char* soname, std::vector<const char*> symbols)
    : m_soname(soname)
    , m_symbols(std::move(symbols))
{}

bool LazyLibrary::load()
{
    std::call_once(m_once, [this] { open(); });
    return m_loaded;
}

void LazyLibrary::open()
{
    // dlerror's text names the library, and the symbol when one is missing.
    auto failure = [this](const char* fallback) {
        const char* reason = ::dlerror();
        m_error = reason ? reason : std::string(m_soname) + ": " + fallback;
    };
    ::dlerror(); // forget an older error
    void* handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        failure("cannot be opened");
        return;
    }
    std::vector<void*> addresses;
    addresses.reserve(m_symbols.size());
    for (const char* name : m_symbols) {
        ::dlerror();
        void* address = ::dlsym(handle, name);
        if (!address) {
            failure((std::string("undefined symbol: ") + name).c_str());
            ::dlclose(handle);
            return;
        }
        addresses.push_back(address);
    }
    // The handle is never closed: the functions may be called until the process ends.
    m_addresses = std::move(addresses);
    m_loaded = true;
}

} // namespace vesk
