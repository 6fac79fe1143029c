// Numbered output units: every line the program writes goes through here.
#pragma once

#include <cstdarg>
#include <string>

namespace zanio {

inline constexpr int kStderr = 0;   ///< standard error (front-end messages)
inline constexpr int kScreen = 6;   ///< standard output
inline constexpr int kTimeFile = 25;
inline constexpr int kSummary = 61;
inline constexpr int kResults = 71;

/// printf-style message on a unit; used for the front end's C-format messages.
void cprintf(int unit, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void vcprintf(int unit, const char* fmt, va_list ap);
/// Flushes every open unit (before an exit).
void flushall();

}  // namespace zanio
