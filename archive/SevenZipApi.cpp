#include "archive/SevenZipApi.h"

#include "base/Charset.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace vesk::sevenzip {

void PropVariant::clear()
{
    if (vt == kVtBstr && bstrValue != nullptr) {
        // The library's BSTRs are malloc blocks that start 4 bytes before the text.
        std::free(reinterpret_cast<char*>(bstrValue) - 4);
    }
    vt = kVtEmpty;
    ui8Value = 0;
}

bool PropVariant::number(uint64_t& value) const
{
    switch (vt) {
    case kVtUi4:
    case kVtUint:
        value = ui4Value;
        return true;
    case kVtUi8:
        value = ui8Value;
        return true;
    case kVtI4:
        if (static_cast<int32_t>(ui4Value) < 0) {
            return false;
        }
        value = ui4Value;
        return true;
    case kVtI8:
        if (i8Value < 0) {
            return false;
        }
        value = static_cast<uint64_t>(i8Value);
        return true;
    default:
        return false;
    }
}

const wchar_t* PropVariant::bstrUnits(size_t& count) const
{
    count = 0;
    if (vt != kVtBstr || bstrValue == nullptr) {
        return nullptr;
    }
    uint32_t bytes = 0;
    __builtin_memcpy(&bytes, reinterpret_cast<const char*>(bstrValue) - 4, sizeof bytes);
    count = bytes / sizeof(wchar_t);
    return bstrValue;
}

namespace {

struct LoadedLibrary
{
    SevenZipApi api;
    std::string error;
};

// The size the vtable of `symbol` has in the library, or 0 when it cannot be told.
size_t symbolSize(void* handle, const char* symbol)
{
    void* address = ::dlsym(handle, symbol);
    if (!address) {
        return 0;
    }
    Dl_info info{};
    void* entry = nullptr;
    if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) {
        return 0;
    }
    return static_cast<const ElfW(Sym)*>(entry)->st_size;
}

LoadedLibrary loadLibrary(const std::string& path)
{
    LoadedLibrary loaded;
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        loaded.error = reason ? reason : path + ": cannot be opened";
        return loaded;
    }
    void* create = ::dlsym(handle, "CreateObject");
    if (!create) {
        loaded.error = path + ": undefined symbol: CreateObject";
        ::dlclose(handle);
        return loaded;
    }
    // The library's own IInArchive vtable holds two header words and one pointer per slot. A
    // build whose IUnknown has a virtual destructor has two more slots, and every call made
    // through the declarations here would land one method off: such a library is refused.
    const size_t vtableBytes = symbolSize(handle, "_ZTV10IInArchive");
    const size_t expected = (2 + kInArchiveSlots) * sizeof(void*);
    if (vtableBytes != expected) {
        loaded.error =
            path + ": incompatible 7-Zip library (IInArchive has "
            + (vtableBytes == 0 ? std::string("no readable vtable")
                                : std::to_string(vtableBytes / sizeof(void*) - 2) + " methods")
            + ", expected " + std::to_string(kInArchiveSlots) + ")";
        ::dlclose(handle);
        return loaded;
    }
    // The handle stays open: objects of the library may live until the process ends.
    loaded.api.createObject = reinterpret_cast<CreateObjectFunction>(create);
    return loaded;
}

std::mutex& librariesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Each library path is tried once per process.
const LoadedLibrary& libraryAt(const std::string& path)
{
    static std::map<std::string, LoadedLibrary> libraries;
    std::lock_guard<std::mutex> lock(librariesMutex());
    auto found = libraries.find(path);
    if (found == libraries.end()) {
        found = libraries.emplace(path, loadLibrary(path)).first;
    }
    return found->second;
}

} // namespace

const SevenZipApi* sevenZip(const std::string& path)
{
    const LoadedLibrary& library = libraryAt(path);
    return library.error.empty() ? &library.api : nullptr;
}

std::string sevenZipError(const std::string& path)
{
    return libraryAt(path).error;
}

ComPtr<IInArchive> createHandler(const SevenZipApi& api, Handler format)
{
    const Guid classId = handlerClassId(static_cast<uint8_t>(format));
    ComPtr<IInArchive> handler;
    if (api.createObject(&classId, &kIInArchiveId, handler.out()) != kOk) {
        handler.reset();
    }
    return handler;
}

std::string utf8FromUnits(const wchar_t* units, size_t count)
{
    std::string utf16;
    utf16.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = static_cast<uint32_t>(units[i]);
        const uint32_t code = unit <= 0xFFFF ? unit : 0xFFFD; // never more than 16 bits
        utf16 += static_cast<char>(code & 0xFF);
        utf16 += static_cast<char>(code >> 8);
    }
    Result<std::string> text = convertToUtf8(utf16, Charset::Utf16Le, OnBadByte::Replace);
    return text ? std::move(*text) : std::string();
}

} // namespace vesk::sevenzip
