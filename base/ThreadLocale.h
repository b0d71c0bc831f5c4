#pragma once

// Character conversions of the calling thread in a fixed locale for the life of an object,
// whatever the program's locale: libraries that turn names into text through the thread's
// locale (mbrtowc and the like) then give the same result in every environment.

#include <locale.h>

namespace vesk {

enum class CtypeLocale
{
    C,   // each byte a character of its own
    Utf8 // C.UTF-8
};

class ScopedCtypeLocale
{
public:
    explicit ScopedCtypeLocale(CtypeLocale locale);
    ~ScopedCtypeLocale();
    ScopedCtypeLocale(const ScopedCtypeLocale&) = delete;
    ScopedCtypeLocale& operator=(const ScopedCtypeLocale&) = delete;

private:
    locale_t m_previous = nullptr;
};

} // namespace vesk
