#include "base/ThreadLocale.h"

namespace vesk {

namespace {

// Made once per process and never freed: threads may still use them at exit.
locale_t localeOf(CtypeLocale locale)
{
    static const locale_t c = ::newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale == CtypeLocale::C ? c : utf8;
}

} // namespace

ScopedCtypeLocale::ScopedCtypeLocale(CtypeLocale locale)
{
    if (const locale_t wanted = localeOf(locale)) {
        m_previous = ::uselocale(wanted);
    }
}

ScopedCtypeLocale::~ScopedCtypeLocale()
{
    if (m_previous) {
        ::uselocale(m_previous);
    }
}

} // namespace vesk
