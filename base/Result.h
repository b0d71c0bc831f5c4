#pragma once

// A value or an error: the errno of the failed call and a short context (usually a path).
// Helpers below the system's operations return this instead of throwing.

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace vesk {

struct Error
{
    int code = 0;        // errno value; 0 when no system call failed and context says it all
    std::string context; // what failed, usually the path

    std::string message() const
    {
        return code == 0 ? context : context + ": " + std::strerror(code);
    }
};

template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_data(std::move(value))
    {}
    Result(Error error)
        : m_data(std::move(error))
    {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_data); }
    const T& value() const { return std::get<0>(m_data); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, Error> m_data;
};

// Result of an operation that yields nothing but success or an error.
struct Success
{
};
using Status = Result<Success>;

inline Error errnoError(std::string context)
{
    return Error{errno, std::move(context)};
}

} // namespace vesk
