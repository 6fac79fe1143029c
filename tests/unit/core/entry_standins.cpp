// Stand-ins for the front-end services that the solver core calls, so that the core tests
// link without the front end: the library-name option, the signal re-installation and the
// interrupt safe point.
#include "entry_test_util.h"
#include "newsolver/core/zanfrontendhooks.h"

char cplexlibname[260] = "libcplex.dylib";

void (*zantest::safepointhook)() = nullptr;

void zanresetsignalhandler_() {}
void zaninterruptpoll() {
  if (zantest::safepointhook != nullptr) zantest::safepointhook();
}

// The model evaluations of the local solves: a model without rows whose objective is 0.
void zanevalconspermute_(int&, int& errors, const double*, double*, double*, const double&) {
  errors = 0;
}
void zanconsupdatejac_(int&, const double*, double*, double*, const double&) {}
void zannlpobjpermute_(int&, int& errors, const double*, double& f, double*, const int*,
                       const double&) {
  errors = 0;
  f = 0;
}
void zannlpevalobj_(const double*, double& f, int& error) { f = 0, error = 0; }
void zannlpfeas_(const double*, const double&, const double&, int& flag, const int&,
                 const int*) {
  flag = 1;
}
void zannlpevaluatefcopy_(const int&, const double*, double& value) { value = 0; }
