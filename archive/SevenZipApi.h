#pragma once

// The interfaces of the 7-Zip shared library (Debian's p7zip-full: /usr/lib/p7zip/7z.so), as
// a caller sees them on Linux x86-64, written from 7-Zip's published interface ids, method
// order and signatures. The library is opened with dlopen the first time it is needed, never
// linked.
//
// What this build of the library expects of a caller:
// - Its objects are COM-style: a vtable whose slots 0-2 are QueryInterface, AddRef and Release,
//   then the interface's methods in declaration order. IUnknown has no virtual destructor here,
//   so the interface structs below declare none; an implementation may add its own virtual
//   destructor, which the compiler places after the interface's slots. The library is refused
//   at load time when its IInArchive vtable has another size (an older build with destructor
//   slots would call every method one slot off).
// - Strings (BSTR) are malloc blocks holding a 32-bit byte length at p-4, then UTF-16 code
//   units stored one per 4-byte wchar_t (characters above U+FFFF come as surrogate pairs), then
//   a zero. PROPVARIANTs are 16 bytes, with the value at offset 8.
// - HRESULTs are 32-bit; Open answers S_FALSE for "not this format".

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::sevenzip {

using HResult = int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kAbort = static_cast<HResult>(0x80004004u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057u);

struct Guid
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    friend bool operator==(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

inline constexpr Guid kIUnknownId = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// 7-Zip's interface ids: {23170F69-40C1-278A-0000-00gg00ss0000}.
constexpr Guid interfaceId(uint8_t group, uint8_t sub)
{
    return {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, sub, 0, 0}};
}
inline constexpr Guid kISequentialInStreamId = interfaceId(0x03, 0x01);
inline constexpr Guid kISequentialOutStreamId = interfaceId(0x03, 0x02);
inline constexpr Guid kIInStreamId = interfaceId(0x03, 0x03);
inline constexpr Guid kIProgressId = interfaceId(0x00, 0x05);
inline constexpr Guid kIArchiveExtractCallbackId = interfaceId(0x06, 0x20);
inline constexpr Guid kIInArchiveId = interfaceId(0x06, 0x60);

// The class id of an archive handler: {23170F69-40C1-278A-1000-000110xx0000}.
constexpr Guid handlerClassId(uint8_t format)
{
    return {0x23170F69, 0x40C1, 0x278A, {0x10, 0, 0, 0x01, 0x10, format, 0, 0}};
}
enum class Handler : uint8_t
{
    Zip = 0x01,
    BZip2 = 0x02,
    Rar = 0x03,
    Lzh = 0x06,
    SevenZip = 0x07,
    Cab = 0x08,
    Xz = 0x0C,
    Rar5 = 0xCC,
    Tar = 0xEE,
    GZip = 0xEF,
};

// Property ids.
enum PropertyId : uint32_t
{
    kpidPath = 3,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidAttrib = 9,
    kpidEncrypted = 15,
    kpidCrc = 19,
    kpidIsAnti = 21,
    kpidPosixAttrib = 53,
    kpidSymLink = 54,
    kpidIsAltStream = 63,
    kpidErrorFlags = 71,
    kpidWarningFlags = 72,
    kpidHardLink = 90,
};

// Variant types used by the handlers.
enum VarType : uint16_t
{
    kVtEmpty = 0,
    kVtI4 = 3,
    kVtBstr = 8,
    kVtBool = 11,
    kVtI8 = 20,
    kVtUi8 = 21,
    kVtUi4 = 19,
    kVtUint = 23,
    kVtFileTime = 64,
};

struct PropVariant
{
    uint16_t vt = kVtEmpty;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint16_t reserved3 = 0;
    union {
        int16_t boolValue;
        uint32_t ui4Value;
        uint64_t ui8Value;
        int64_t i8Value;
        wchar_t* bstrValue;
    };

    PropVariant()
        : ui8Value(0)
    {}
    ~PropVariant() { clear(); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;

    // Frees what the variant owns (a BSTR) and empties it.
    void clear();
    // The value as an unsigned number, when the variant holds one.
    bool number(uint64_t& value) const;
    bool isTrue() const { return vt == kVtBool && boolValue != 0; }
    // The string's UTF-16 code units, one per wchar_t, and how many there are.
    const wchar_t* bstrUnits(size_t& count) const;
};
static_assert(sizeof(PropVariant) == 16);

// Extract's ask modes and operation results.
inline constexpr int32_t kAskExtract = 0;
inline constexpr int32_t kResultOk = 0;

struct IUnknownSlots
{
    virtual HResult queryInterface(const Guid* iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    ~IUnknownSlots() = default;
};

struct ISequentialInStream : IUnknownSlots
{
    virtual HResult read(void* data, uint32_t size, uint32_t* processed) = 0;

protected:
    ~ISequentialInStream() = default;
};

struct IInStream : ISequentialInStream
{
    virtual HResult seek(int64_t offset, uint32_t origin, uint64_t* newPosition) = 0;

protected:
    ~IInStream() = default;
};

struct ISequentialOutStream : IUnknownSlots
{
    virtual HResult write(const void* data, uint32_t size, uint32_t* processed) = 0;

protected:
    ~ISequentialOutStream() = default;
};

struct IProgress : IUnknownSlots
{
    virtual HResult setTotal(uint64_t total) = 0;
    virtual HResult setCompleted(const uint64_t* completed) = 0;

protected:
    ~IProgress() = default;
};

struct IArchiveExtractCallback : IProgress
{
    virtual HResult getStream(uint32_t index, ISequentialOutStream** stream, int32_t askMode) = 0;
    virtual HResult prepareOperation(int32_t askMode) = 0;
    virtual HResult setOperationResult(int32_t result) = 0;

protected:
    ~IArchiveExtractCallback() = default;
};

struct IArchiveOpenCallback; // never passed: every handler accepts null

struct IInArchive : IUnknownSlots
{
    virtual HResult open(IInStream* stream,
                         const uint64_t* maxCheckStartPosition,
                         IArchiveOpenCallback* callback) = 0;
    virtual HResult close() = 0;
    virtual HResult numberOfItems(uint32_t* count) = 0;
    virtual HResult property(uint32_t index, uint32_t propertyId, PropVariant* value) = 0;
    virtual HResult extract(const uint32_t* indices,
                            uint32_t count,
                            int32_t testMode,
                            IArchiveExtractCallback* cb) = 0;
    virtual HResult archiveProperty(uint32_t propertyId, PropVariant* value) = 0;
    virtual HResult numberOfProperties(uint32_t* count) = 0;
    virtual HResult propertyInfo(uint32_t index, wchar_t** name, uint32_t* id, uint16_t* type) = 0;
    virtual HResult numberOfArchiveProperties(uint32_t* count) = 0;
    virtual HResult
    archivePropertyInfo(uint32_t index, wchar_t** name, uint32_t* id, uint16_t* type) = 0;

protected:
    ~IInArchive() = default;
};

// The slots an IInArchive vtable of the expected layout has: three of IUnknown and ten.
inline constexpr size_t kInArchiveSlots = 13;

using CreateObjectFunction = HResult (*)(const Guid* classId, const Guid* iid, void** object);

// The library's entry points, once loaded and checked.
struct SevenZipApi
{
    CreateObjectFunction createObject = nullptr;
};

inline constexpr const char* kSevenZipLibraryPath = "/usr/lib/p7zip/7z.so";

// The library at `path`, loaded on the first call for that path (once per process). Null when
// it cannot be loaded or its layout is not the one above; sevenZipError() then says why.
const SevenZipApi* sevenZip(const std::string& path = kSevenZipLibraryPath);
std::string sevenZipError(const std::string& path = kSevenZipLibraryPath);

// Releases an object of the library when the pointer goes away.
template <typename Interface> class ComPtr
{
public:
    ComPtr() = default;
    explicit ComPtr(Interface* object)
        : m_object(object)
    {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept
        : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }

    void reset()
    {
        if (m_object) {
            m_object->release();
            m_object = nullptr;
        }
    }
    Interface* get() const { return m_object; }
    Interface* operator->() const { return m_object; }
    Interface& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // For an out parameter: the slot to write a new reference into (any held one is released).
    void** out()
    {
        reset();
        return reinterpret_cast<void**>(&m_object);
    }

private:
    Interface* m_object = nullptr;
};

// A new handler object for the format; null when the library has none.
ComPtr<IInArchive> createHandler(const SevenZipApi& api, Handler format);

// UTF-8 of UTF-16 code units (one per wchar_t); a lone surrogate becomes U+FFFD.
std::string utf8FromUnits(const wchar_t* units, size_t count);

} // namespace vesk::sevenzip
