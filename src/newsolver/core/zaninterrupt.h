// What the interrupt handler shares with the rest of the run: the flag that an interrupt is
// waiting for a safe point, which long computations (the LP solves) poll, and the texts kept
// ready for a forced end, which a handler writes when no safe point comes in time: the time
// file record of an interrupted run and the best-solution table.
#pragma once

#include <string_view>

namespace zaninterrupt {

/// Notes an interrupt (signal number, not 0); safe inside a signal handler.
void note(int signal);
/// The signal number of the interrupt that waits, 0 for none.
[[nodiscard]] int pending();
/// Forgets the waiting interrupt.
void clear();

/// Keeps the record (all its lines) that the time file at path holds after an interrupt.
void keeptimerecord(std::string_view path, std::string_view text);
/// Keeps the table to append to the results file at path; an empty text keeps none.
void keeptable(std::string_view path, std::string_view text);
/// Sets the routine that brings the kept table up to date with the running incumbent.
void settablekeeper(void (*keeper)(bool thorough));
/// Runs that routine, when one is set: thorough (the point compared too) from the incumbent
/// and progress reports, quick (only a new value looked for) before every LP solve, so that
/// the kept table holds the incumbent when a long solve starts.
void refreshtable(bool thorough);

/// Writes the kept texts: rewrites an existing time file with its record and appends the
/// table to the results file. Uses only open, write and close, so a signal handler may call
/// it while the run is in any state.
void writekept();

/// Forgets the interrupt, the kept texts and the keeper, for a new run in the same process.
void reset();

}  // namespace zaninterrupt
