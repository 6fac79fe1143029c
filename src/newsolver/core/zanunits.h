// Numbered output units: every line the program writes goes through here.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "newsolver/core/zanformat.h"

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
/// True once a write or flush of standard output or of a file unit has failed (standard
/// error excepted): the output of the run is incomplete.
[[nodiscard]] bool writefailed();

// ---- Opening and positioning ------------------------------------------------------------

enum class OpenStatus {
  kUnknown,  ///< create the file, or rewrite an existing one from its start
  kOld,      ///< the file must exist; it is opened for reading and rewriting
};

/// Connects a file unit to the named file (trailing blanks of the name ignored); a unit that
/// is already connected is closed first. Returns 0 on success, 1 when the file cannot be
/// opened (an empty name, a missing "old" file). Units 0 and 6 cannot be reconnected.
[[nodiscard]] int open(int unit, std::string_view name, OpenStatus status);
/// open with OpenStatus::kUnknown for a result file of the run (summary, results, time
/// file), held first (holdresult: 1 when another run holds it): when the file cannot be
/// created, says so on standard error, once per file name, and marks the run's output as
/// incomplete (createfailed).
[[nodiscard]] int openresult(int unit, std::string_view name);
/// True once a result file of the run could not be created.
[[nodiscard]] bool createfailed();

// ---- The run's hold on its result files -----------------------------

/// Takes this process's hold on a result file (trailing blanks of the name ignored; created
/// when missing, never truncated), kept
/// until the process ends. 0 when it is held now or was before, 1 when another live process
/// holds it, -1 when the file cannot be opened (the open that follows reports that).
[[nodiscard]] int claimresult(std::string_view file);
/// True when this process holds the file.
[[nodiscard]] bool ownsresult(std::string_view file);
/// The program's way out when a result file is held by another run: called with the message
/// (without the "ZANTRO: " prefix), it ends the run. Without one the message goes to standard
/// error and holdresult returns 1.
void setresultheldexit(void (*exit)(const char* message));
/// claimresult for a result file about to be written; 1 (after the message, when no exit is
/// set) when another run holds it. An empty name asks for no file and is never refused.
[[nodiscard]] int holdresult(std::string_view file);
/// Lets go of every result file this process holds and forgets the files it could not create:
/// a process that runs one model after another (the fuzz targets, tests of whole runs) starts
/// each as a new run instead of keeping a descriptor for every file an earlier one named.
void releaseresults();
/// Disconnects a file unit; a file rewritten from its start ends after the last record
/// written. Closing a unit that is not connected does nothing.
void close(int unit);
/// Positions a file unit at its first record.
void rewind(int unit);
/// Flushes one unit.
void flush(int unit);
/// 1 when units 0 and 6, or a connected file unit.
[[nodiscard]] bool isopen(int unit);

// ---- Writing ----------------------------------------------------------------------------

/// Formatted write that ends its record (see zanformat).
void write(int unit, std::string_view format, Items items);
inline void write(int unit, std::string_view format, std::initializer_list<Item> items = {}) {
  write(unit, format, Items(items.begin(), items.size()));
}
/// Formatted write that leaves its last record open (the next write continues it).
void writeno(int unit, std::string_view format, Items items);
inline void writeno(int unit, std::string_view format, std::initializer_list<Item> items = {}) {
  writeno(unit, format, Items(items.begin(), items.size()));
}
/// Free-form (list-directed) write of one record.
void writefree(int unit, Items items);
inline void writefree(int unit, std::initializer_list<Item> items) {
  writefree(unit, Items(items.begin(), items.size()));
}
/// Raw text on a unit; writes to a file unit that is not connected are dropped.
void writeraw(int unit, std::string_view text);

// ---- Reading ----------------------------------------------------------------------------

/// Reads w characters of the current record (blank-padded at its end, as "(aw)") and skips
/// the next `skip` characters, leaving the record open. Returns 0, or 1 at end of file.
[[nodiscard]] int readchars(int unit, int w, int skip, std::string& text);

/// Target of a free-form read.
using FreeTarget = std::variant<int*, double*>;
/// Free-form read: values separated by blanks or commas, from the current position over as
/// many records as needed; the rest of the last record is skipped. Returns 0, or 1 when a
/// value is missing or malformed; the targets are then left unchanged.
[[nodiscard]] int readfree(int unit, std::span<const FreeTarget> targets);

// ---- Capture (tests) --------------------------------------------------------------------

/// Collects everything later written to the unit in memory instead of writing it.
void startcapture(int unit);
/// Ends the capture of a unit and returns what it collected.
std::string endcapture(int unit);

}  // namespace zanio
