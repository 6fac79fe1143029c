// Signal handlers of the run and the orderly interrupt path they lead to. The interrupt
// handler itself only raises a flag and arms a short alarm: the orderly path (time file,
// results table, options file) runs at the next safe point, where files and the heap are in
// a consistent state; the LP solves stop on the flag at their next iteration. Further
// interrupts, while one waits or while the path runs, change nothing (a signal sent to the
// process and to its group, as by timeout, arrives twice); only a run that reaches no safe
// point before the alarm is ended at once, with the few calls that are safe inside a
// handler: it writes the time file record and the best-solution table kept ready for it.
#include "frontend/zansignal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zanresults.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zaninterrupt.h"

namespace {

constexpr unsigned kInterruptGraceSeconds = 5;   // from the interrupt to the forced end
constexpr unsigned kCrashWaitSeconds = 5;        // pause of the crash path before its table
constexpr int kInterruptStatus = 130;

volatile std::sig_atomic_t interrupting = 0;       // 1 once the orderly path has started
volatile std::sig_atomic_t zanaborted = 0;         // 1 once the crash handler has run

// The options file's path, copied when the interrupt arrives, for the forced end.
char forcedoptionspath[4096] = {};

void write_raw(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void keep_options_path() {
  const std::size_t n = zanoptionsfile.size();
  if (n == 0 || n >= sizeof forcedoptionspath) return;
  std::memcpy(forcedoptionspath, zanoptionsfile.data(), n);
  forcedoptionspath[n] = '\0';
}

[[noreturn]] void forced_end() {
  zaninterrupt::writekept();
  write_raw("ZANTRO: Cntrl-C Abort\n");
  if (forcedoptionspath[0] != '\0') ::unlink(forcedoptionspath);
  ::_exit(kInterruptStatus);
}

extern "C" void on_interrupt(int signal) {
  if (zaninterrupt::pending() != 0 || interrupting != 0) return;
  zaninterrupt::note(signal);
  keep_options_path();
  ::alarm(kInterruptGraceSeconds);
}

extern "C" void on_alarm(int) {
  if (zaninterrupt::pending() != 0) forced_end();
}

extern "C" void on_crash(int signal) { zansegcatch(signal); }

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void install_all() {
  // No SA_RESTART: a read blocked on a pipe or a terminal returns, so the scanner reaches
  // its safe point at once.
  install(SIGINT, on_interrupt, 0);
  install(SIGTERM, on_interrupt, 0);
  install(SIGALRM, on_alarm, 0);
  // SA_NODEFER: a crash inside the crash path re-enters the handler, which then aborts.
  install(SIGSEGV, on_crash, SA_NODEFER);
  install(SIGABRT, on_crash, SA_NODEFER);
  install(SIGBUS, on_crash, SA_NODEFER);
  install(SIGPIPE, SIG_IGN, 0);
}

[[noreturn]] void abort_now() {
  install(SIGABRT, SIG_DFL, 0);
  std::abort();
}

// What the parse still holds: the model file.
void close_model_file() {
  if (fpin == nullptr) return;
  std::fclose(fpin);
  fpin = nullptr;
}

}  // namespace

void zansetsignalhandler() { install_all(); }

void zanresetsignalhandler_() { install_all(); }

void zanunsetsignalhandler_() {
  for (int s : {SIGINT, SIGSEGV, SIGABRT, SIGBUS, SIGPIPE}) install(s, SIG_DFL, 0);
}

int zaninterruptpending() { return zaninterrupt::pending() != 0 ? 1 : 0; }

void zaninterruptpoll() {
  if (const int signal = zaninterrupt::pending(); signal != 0) zanintrsignal(signal);
}

void zanintrsignal(int) {
  interrupting = 1;
  install(SIGINT, SIG_IGN, 0);
  ::alarm(0);
  zaninterrupt::clear();
  zansolverexit_();
  zannlpparserexit();
  zanfrontendexit(kInterruptStatus);
}

void zannlpparserexit() {
  zanwritebestsolution();
  parserexitroutine(0, 0, "Cntrl-C Abort", 0);
  close_model_file();
}

void zansegcatch(int) {
  if (zanaborted != 0) abort_now();
  zanaborted = 1;
  write_raw(" \n");
  write_raw("*** A potentially catastrophic access violation just took place \n");
  write_raw("*** The search will be terminated by ZANTRO after returning the best known "
            "solution \n");
  write_raw("*** Please report this to the ZANTRO developers, with the model file \n");
  write_raw(" \n");
  ::sleep(kCrashWaitSeconds);
  zanwritebestsolution();
  abort_now();
}

int zanscannerread(std::FILE* in, char* buffer, int max) {
  const int fd = fileno(in);
  if (fd < 0 || max <= 0) return -1;
  for (;;) {
    zaninterruptpoll();   // an interrupt that came while the last block was parsed
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(max));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

void zansignalreset() {
  ::alarm(0);
  zaninterrupt::reset();
  interrupting = 0;
  zanaborted = 0;
  forcedoptionspath[0] = '\0';
}
