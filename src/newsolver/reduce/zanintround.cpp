// Integer rounding of the bounds of integer variables, and the status of the
// binaries (fixed at 0, fixed at 1, free) with the propagation of each new
// fixing through its implications.
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

// Two separate paths work on the caller's bounds arrays. One rounds the integer entries in place
// and reports through a success flag. The other keeps a status per binary in the shared
// zanspace.binstat: zancitinit_ must classify the binaries first, since zancitred_ then sweeps
// only those still marked 2 or higher.
void traceBounds(int dout, const Array1<double>& lower, const Array1<double>& upper, int n) {
  zanio::write(dout, "(' >>>', t9, 'i', t20, a, t39, a)", {"ylow", "yup"});
  for (int i = 1; i <= n; ++i)
    zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, lower(i), upper(i)});
}

void traceFlag(int dout, const char* text, int v) {
  zanio::write(dout, "(' >>> ', a, t35, i10)", {text, v});
}

bool isBinary(int i) { return zanspace.typeofvar.size() >= i && zanspace.typeofvar(i) == 1; }

/// One sweep over the binaries; true when it recorded a new fixing.
bool citSweep(Array1<double>& lower, Array1<double>& upper, int& changed) {
  ZanSpace& z = zanspace;
  bool fixedOne = false;
  for (int i = 1; i <= z.numint; ++i) {
    if (!isBinary(i) || z.binstat(i) < 2) continue;
    int value = 0;
    if (upper(i) <= z.absintfeastol)
      value = 0;
    else if (lower(i) >= 1 - z.absintfeastol)
      value = 1;
    else
      continue;
    // Stored before the propagation call, so later sweeps skip this variable and each fixing is
    // propagated once.
    z.binstat(i) = value;
    fixedOne = true;
    int result = 0;
    zanmipbinaryfix_(i, value, 0, lower, upper, result);
    if (result == 1) changed = 1;
  }
  // True even if the propagation changed no bound; a repeat sweep catches binaries earlier in the
  // order whose bounds it tightened.
  return fixedOne;
}

}  // namespace

void zanibtt_(Array1<double>& lower, Array1<double>& upper, double tol, int numint, int& success,
              int debug, int dout, int n) {
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered zanibtt"});
    zanio::write(dout, "(a)", {">>> input to ibtt"});
    traceBounds(dout, lower, upper, n);
  }
  // Kept apart from success, which may already be 1 from the caller and is raised here but never
  // cleared.
  int own = 0;
  for (int i = 1; i <= numint; ++i) zanreduceint_(lower(i), upper(i), tol, own);
  const Array1<int>& type = zanspace.typeofvar;
  // Past numint, only variables with a positive type are rounded; indices beyond the type array
  // count as continuous.
  for (int i = numint + 1; i <= n && i <= type.size(); ++i)
    if (type(i) > 0) zanreduceint_(lower(i), upper(i), tol, own);
  if (own == 1) success = 1;
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting zanibtt"});
    zanio::write(dout, "(a)", {">>> output from ibtt"});
    traceBounds(dout, lower, upper, n);
    traceFlag(dout, "with ibttsuccess = ", own);
    traceFlag(dout, "and with success = ", success);
  }
}

void zancitinit_(const Array1<double>& lower, const Array1<double>& upper) {
  ZanSpace& z = zanspace;
  // Clamped to the status array, which may be shorter than numint.
  const int last = z.numint < z.binstat.size() ? z.numint : z.binstat.size();
  for (int i = 1; i <= last; ++i) {
    if (!isBinary(i)) continue;
    if (upper(i) <= z.absintfeastol)
      z.binstat(i) = 0;
    else if (lower(i) >= 1 - z.absintfeastol)
      z.binstat(i) = 1;
    else
      z.binstat(i) = 2;
  }
}

void zancitred_(Array1<double>& lower, Array1<double>& upper, int& changed) {
  if (zanspace.binstat.size() < zanspace.numint) return;  // no binaries: no status kept
  // Ends because every repeat requires at least one status to have dropped to 0 or 1.
  while (citSweep(lower, upper, changed)) {
  }
}
