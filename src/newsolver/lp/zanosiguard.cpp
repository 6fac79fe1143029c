// Guard around the Clp/Cbc back end's calls into the LP library. Clp and Cbc are built with
// their assertions on, and a failed assertion calls abort(): inside a guard, the abort jumps
// back to the guard, and the call counts as failed instead of ending the run.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include "newsolver/lp/zanosistate.h"

namespace {

// The innermost guard of the process and the thread that entered it.
sigjmp_buf* volatile guardjump = nullptr;
pthread_t guardthread{};
// The SIGABRT disposition outside every guard: the program's crash handling.
struct sigaction outside {};

// SIGABRT inside a guard. An abort that this thread raised (a library's failed assertion)
// jumps back to the guard. Any other (sent by another process, or raised by another thread,
// whose stack the guard is not on) is handled as it would be outside the guard.
extern "C" void onabort(int signal, siginfo_t* info, void* context) {
  sigjmp_buf* const to = guardjump;
  if (to != nullptr && info != nullptr && info->si_pid == getpid() &&
      pthread_equal(pthread_self(), guardthread) != 0)
    siglongjmp(*to, 1);
  if ((outside.sa_flags & SA_SIGINFO) != 0) {
    outside.sa_sigaction(signal, info, context);
  } else if (outside.sa_handler != SIG_IGN && outside.sa_handler != SIG_DFL) {
    outside.sa_handler(signal);
  } else if (outside.sa_handler == SIG_DFL) {
    // Delivered again once this handler returns, with the default action.
    sigaction(SIGABRT, &outside, nullptr);
    raise(signal);
  }
}

void enter(sigjmp_buf* jump) {
  guardthread = pthread_self();
  guardjump = jump;
}

void leave(sigjmp_buf* outer, pthread_t outerthread) {
  guardjump = outer;
  guardthread = outerthread;
  if (outer == nullptr) sigaction(SIGABRT, &outside, nullptr);
}

}  // namespace

bool zanosi::guardedcall(void (*fn)(void*), void* arg) {
  sigjmp_buf here;
  sigjmp_buf* const outer = guardjump;
  const pthread_t outerthread = guardthread;
  if (outer == nullptr) {
    struct sigaction act {};
    act.sa_sigaction = onabort;
    act.sa_flags = SA_SIGINFO;
    sigemptyset(&act.sa_mask);
    sigaction(SIGABRT, &act, &outside);
  }
  // The signal mask of this point is restored by the jump (SIGABRT is blocked in the handler).
  if (sigsetjmp(here, 1) != 0) {
    leave(outer, outerthread);
    return false;
  }
  enter(&here);
  try {
    fn(arg);
  } catch (...) {
    leave(outer, outerthread);  // the interrupt path, say, leaves by an exception in tests
    throw;
  }
  leave(outer, outerthread);
  return true;
}
