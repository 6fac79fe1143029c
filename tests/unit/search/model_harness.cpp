// The wrapped solver entry of the model tests (see model_harness.h).
#include "model_harness.h"

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace searchmodel {

// xindex recognises x by its lower bound of 0.5, so the two lower bounds must stay different.
const char* const kBilinear =
    "OPTIONS { prlevel: 0; summary: 0; results: 0; times: 0; }\n"
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0.5; y: 0; }\n"
    "UPPER_BOUNDS { x: 4; y: 4; }\n"
    "EQUATIONS e1;\n"
    "e1: x*y >= 4;\n"
    "OBJ: minimize x - y;\n";

namespace {

// The solver entry has a fixed signature, so runinside hands the test body over through these
// variables.
std::function<void(Problem&)> body;
bool reached = false;

}  // namespace

bool runinside(const std::string& modeltext, const std::function<void(Problem&)>& b) {
  body = b;
  // Cleared for each run, so that an earlier run's success cannot count for this one.
  reached = false;
  fetest::enter_scratch_directory();
  const fetest::RunResult r = fetest::run_model(modeltext);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 && reached;
}

// Writes into the shared zanspace and restores nothing afterwards.
void settle() {
  ZanSpace& s = zanspace;
  s.debug = 0;
  s.dout = 90;
  s.numsol = 1;
  s.numbranch = -1;
  s.numint = 0;
  s.cutoff = 1e51;
  s.absconfeastol = 1e-5;
  s.relconfeastol = 0;
  s.isoltol = 1e-4;
  s.epsa = 1e-6;
  s.epsr = 1e-4;
  s.nodeboxtol = 1e-8;
  s.gotray = s.gotdualbest = s.gotdual = 0;
  s.zub = 1e51;
  s.hizub = -1e51;
  s.numsolfound = 0;
  s.nodeopt = -3;
  s.solpoolheap = zanheap{};  // an empty pool, set up again at the first offer
}

Array1<double> zeros(int n) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, n), 0);
  for (int i = 1; i <= n; ++i) a(i) = 0;
  return a;
}

// x is the variable whose lower bound is 0.5.
int xindex(const Problem& p) { return p.xlo(1) == 0.5 ? 1 : 2; }

// The two originals take indices 1 and 2, so 3 - ix is y's: with x at 2, y goes to 1. For (1, 4)
// the entries from 3 on become 4.
Array1<double> point(const Problem& p, double x, double y) {
  Array1<double> a = zeros(p.n);
  const int ix = xindex(p);
  a(ix) = x, a(3 - ix) = y;
  for (int i = 3; i <= p.n; ++i) a(i) = x * y;
  return a;
}

}  // namespace searchmodel

extern "C" double ZAN_WRAP(double* xlo, double* xup, int& n, int& status, double&,
                           double& ubound, double*, double*, double*, int& rayflag, double*,
                           double*, double& cpu) {
  using searchmodel::reached;
  searchmodel::Problem p;
  p.n = n;
  // The raw bounds count from 0, the copies from 1. If either copy cannot be sized, the body is
  // skipped and runinside returns false.
  if (zanmem::zanchksizereal(p.xlo, n) == 0 && zanmem::zanchksizereal(p.xup, n) == 0) {
    for (int i = 1; i <= n; ++i) p.xlo(i) = xlo[i - 1], p.xup(i) = xup[i - 1];
    // Set before the call, so a body that returns early on a failed assertion still counts as
    // reached.
    reached = true;
    searchmodel::body(p);
  }
  status = 9;  // stopped by the program: nothing to report
  ubound = zanspace.infinity;
  rayflag = 0;
  cpu = 0;
  return 0;
}
