// Stand-ins for the front-end services that the LP layer calls, so that its tests link
// without the front end: the library-name option, the signal re-installation and the
// interrupt safe point. The safe point behaves as the program's: a pending interrupt ends
// the process with status 130; before that it calls a test's hook, when one is set.
#include <csignal>
#include <cstdlib>
#include <functional>

#include "newsolver/core/zanfrontendhooks.h"

namespace lptest {
extern std::function<void()> onpoll;
}  // namespace lptest

char cplexlibname[260] = "libcplex.dylib";

namespace {
volatile std::sig_atomic_t pending = 0;
extern "C" void onsignal(int) { pending = 1; }
}  // namespace

void zanresetsignalhandler_() { std::signal(SIGINT, onsignal); }
void zaninterruptpoll() {
  if (lptest::onpoll) lptest::onpoll();
  if (pending != 0) std::exit(130);
}

namespace lptest {
std::function<void()> onpoll;
}  // namespace lptest

// The model evaluation hooks of the local solves: the LP tests evaluate no model.
void zanevalconspermute_(int& mode, int& errors, const double*, double*, double*,
                         const double&) {
  mode = -1;
  errors = 1;
}
void zanconsupdatejac_(int& mode, const double*, double*, double*, const double&) { mode = -1; }
void zannlpobjpermute_(int& mode, int& errors, const double*, double& f, double*, const int*,
                       const double&) {
  mode = -1;
  errors = 1;
  f = 0;
}
void zannlpevalobj_(const double*, double& f, int& error) { f = 0, error = -1; }
void zannlpfeas_(const double*, const double&, const double&, int& flag, const int&,
                 const int*) {
  flag = 0;
}
void zannlpevaluatefcopy_(const int&, const double*, double& value) { value = 0; }
