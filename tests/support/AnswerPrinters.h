#pragma once

// Answers by name in test failure messages (found by GoogleTest through the enums' namespace).

#include "model/IVeskHost.h"

#include <ostream>

namespace vesk {

inline void PrintTo(Answer answer, std::ostream* os)
{
    static constexpr const char* kNames[] = {"Ok", "Cancel", "Yes", "No"};
    *os << "Answer::" << kNames[static_cast<int>(answer)];
}

inline void PrintTo(WhichToDelete answer, std::ostream* os)
{
    static constexpr const char* kNames[] = {"KeepCopy", "DeleteCopy", "Neither", "CancelRun"};
    *os << "WhichToDelete::" << kNames[static_cast<int>(answer)];
}

} // namespace vesk
