// Signal handling of the run: an interrupt (SIGINT, SIGTERM) only raises a flag, which the
// run checks at its safe points and then leaves in an orderly way with status 130; a crash
// (SIGSEGV, SIGABRT, SIGBUS) saves the best solution it can and aborts; SIGPIPE is ignored,
// so that a write to a closed pipe fails as an ordinary output error.
#pragma once

#include <cstdio>

/// Installs the interrupt and crash handlers and ignores SIGPIPE (start of the front end).
void zansetsignalhandler();
/// The same, for the solver core (its start and after each back-end LP call). A pending
/// interrupt stays pending.
void zanresetsignalhandler_();
/// Restores the default action of SIGINT, SIGSEGV, SIGABRT, SIGBUS and SIGPIPE.
void zanunsetsignalhandler_();

/// 1 when an interrupt is waiting for the next safe point (the MIP back end stops on it).
[[nodiscard]] int zaninterruptpending();
/// Safe-point check: when an interrupt is pending, runs the interrupt path (does not return
/// then); otherwise returns at once. For the parse loop, the node loop, the LP and MIP event
/// handlers and the local solvers' callbacks.
void zaninterruptpoll();
/// The orderly interrupt path: closes the solver's summary and results files, rewrites an
/// existing time file with status 6, appends the best-solution table when the option
/// "results" is 1, prints "ZANTRO: Cntrl-C Abort" on standard error, removes the options file
/// and ends the run with status 130 through the exit callback. Not for use inside a handler.
void zanintrsignal(int signal);
/// The front end's part of the interrupt path, after the solver's clean-up: the best-solution
/// table when the option "results" is 1, "ZANTRO: Cntrl-C Abort" on standard error, the
/// options file removed and the model file closed when the parse still had it open. No exit.
void zannlpparserexit();
/// Crash handler: notice on standard error (first entry only), five seconds' wait, the
/// best-solution table when the option "results" is 1, then abort.
void zansegcatch(int signal);

/// Reads up to max characters of the model for the scanner; a read cut short by a signal
/// passes a safe point and is retried. Returns the count, 0 at the end, -1 on a read error.
[[nodiscard]] int zanscannerread(std::FILE* in, char* buffer, int max);

/// Clears the pending interrupt and the crash mark, for a new run in the same process.
void zansignalreset();
