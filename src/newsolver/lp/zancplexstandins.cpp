// STAND-INS for the CPLEX back end until its wrappers are built. The library is only ever
// loaded here when it carries every entry point; until the wrappers exist such a run solves
// nothing: every solve reports failure (19), every change does nothing.
#include "newsolver/lp/zancplex.h"

#include "newsolver/lp/zanlp.h"

// Gives the LP layer a complete set of CPLEX calls that keep no state, so no order of calls
// matters and nothing passed in is remembered. The two solve calls answer through their status,
// and the count queries return 0. Output arguments a function does not assign keep the caller's
// values.
void zancplexinit_(int, int) {}
void zancplexinitlp_(int) {}
void zancplexfree_(int) {}
void zancplexexit_() {}
void zancplexgetinfinity_(double& v) { v = 1e20; }
void zancplexcloneprob_(int, int) {}
void zancplexloadprob_(int, int, int, int, const double*, const double*, const char*,
                       const int*, const int*, const int*, const double*, const double*,
                       const double*, const double*) {}
void zancplexaddrows_(int, int, int, const double*, const char*, const int*, const int*,
                      const double*) {}
void zancplexchgrngval_(int, int, const int*, const double*) {}
void zancplexdelrows_(int, int, int) {}
void zancplexchgobj_(int, int, const int*, const double*) {}
void zancplextightenbds_(int, int, const int*, const char*, const double*) {}
void zancplexchgsense_(int, int, const int*, const char*) {}
void zancplexchgrhs_(int, int, const int*, const double*) {}
void zancplexchgcoef_(int, int, int, double) {}
void zancplexcopycoltype_(int, const char*) {}
void zancplexaddmipsol_(int, int, const double*, int) {}
void zancplexsolvelp_(int, int, double*, double*, double, int& status, double&, double,
                      double, int&, double*, double) {
  // Only status is written, so the caller must test it before reading any other output. Trouble
  // rather than infeasible matters: an infeasible box would be fathomed, a failed one is still
  // branched on.
  status = zanlpstatus::kTrouble;
}
void zancplexsolvemip_(int, double*, double, int& status, double&, double&, double, double,
                       double, double, double, double, int, int, double, int, int& nsol) {
  status = zanlpstatus::kTrouble;
  // A count of zero leaves no pool solution to fetch through zancplexgetpoolsoln_, which writes
  // nothing.
  nsol = 0;
}
void zancplexgetpoolsoln_(int, int, double*, double&) {}
void zancplexstrongbranch_(int, const int*, int n, int, double* down, double* up) {
  // Fills 0-based entries: n = 2 sets down[0], up[0], down[1] and up[1]; n = 0 writes nothing.
  for (int i = 0; i < n; ++i) down[i] = up[i] = 1e75;
}
// The flag must be preset, as zanmarkhotstart_ does with hotstartbase.
void zancplexgetbase_(int, int*, int*, int&) {}
void zancplexcopybase_(int, const int*, const int*) {}
void zancplexwriteprob_(int) {}
int zancplexnumnz_(int) { return 0; }
int zancplexnumrows_(int) { return 0; }
int zancplexnumcols_(int) { return 0; }
int zancplexitcnt_(int) { return 0; }
void zancplexchgprobtypelp_(int) {}
void zancplexnewcols_(int, int, const double*, const double*, const double*) {}
