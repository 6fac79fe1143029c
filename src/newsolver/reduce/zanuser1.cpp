// The range-reduction hook: the emptiness test, then passes of integer
// tightening, extreme-point fixing and one range-reduction pass while a pass
// still changes the box, up to a pass limit that adapts itself to how often the
// limit is reached.
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

/// Fixes marked variables whose node range has left one end of the problem's
/// range at the other end.
void fixExtremes(Array1<double>& ylo, Array1<double>& yup, const Array1<double>& xlo,
                 const Array1<double>& xup, int n, int& changed) {
  const ZanSpace& z = zanspace;
  const double inf = z.infinity;
  for (int j = 1; j <= n && j <= z.xtrm.size(); ++j) {
    if (z.xtrm(j) == 0) continue;
    if (ylo(j) > xlo(j) + 1e-6)
      zanreduceit_(ylo(j), yup(j), xup(j), inf, changed, kZanExactRounding);
    if (xup(j) - 1e-6 > yup(j))
      zanreduceit_(ylo(j), yup(j), -inf, xlo(j), changed, kZanExactRounding);
  }
}

/// The pass limit was reached: count it and double the limit at the start of a
/// run of such calls.
void limitReached(int nodelevel) {
  ZanSpace& z = zanspace;
  if (z.maxredpass >= 10 && z.fbbt.size() >= 10) {
    const int level = nodelevel < 1 ? 1 : (nodelevel > 10 ? 10 : nodelevel);
    z.fbbt(level) += 1;
  }
  if (z.many1 < 1) return;
  z.calls1 = z.fails1 > 0 ? 1 : z.calls1 + 1;
  z.fails1 = 0;
  z.wins1 += 1;
  if (z.wins1 == z.calls1) {
    z.maxredpass = z.maxredpass * 2 < 100 ? z.maxredpass * 2 : 100;
    z.calls1 = 0;
  }
}

/// The passes converged: halve the limit at the start of a run of such calls.
void converged() {
  ZanSpace& z = zanspace;
  if (z.maxredpass < 10 || z.many1 < 1) return;
  z.calls1 = z.wins1 > 0 ? 1 : z.calls1 + 1;
  z.wins1 = 0;
  z.fails1 += 1;
  if (z.fails1 == z.calls1) {
    z.maxredpass = z.maxredpass / 2 > 10 ? z.maxredpass / 2 : 10;
    z.calls1 = 0;
  }
}

}  // namespace

void zanuser1_(Array1<double>& ylo, Array1<double>& yup, double bound, const double*, int n, int& r,
               int mode, int nodelevel, const Array1<double>& xlo, const Array1<double>& xup,
               int& infeasible) {
  ZanSpace& z = zanspace;
  r = 0;
  infeasible = zaninf_(ylo, yup, n);
  if (infeasible != 0) {
    if (z.debug > 799) zanio::write(z.dout, "(a)", {">>> user1: problem is blatantly infeasible"});
    return;
  }
  if (z.citdo) zancitinit_(ylo, yup);
  for (int pass = 1;; ++pass) {
    int changed = 0;
    if (z.debug > 79) {
      zanio::write(z.dout, "(a)", {""});
      zanio::write(z.dout, "(' >>> ', a, t35, i10)", {"user1 pass number ", pass});
      zanio::write(z.dout, "(a)", {""});
    }
    if (z.numint > 0) zanibtt_(ylo, yup, z.inttol, z.numint, changed, z.debug, z.dout, n);
    if (z.numextreme > 0) fixExtremes(ylo, yup, xlo, xup, n, changed);
    if (pass > z.maxredpass) return limitReached(nodelevel);
    int infrow = 0, infcol = 0;
    zannlpuser1_(ylo, yup, bound, n, changed, mode, nodelevel, xlo, xup, infrow, infcol);
    if (infcol != 0) infeasible = infcol;
    if (changed == 0) return converged();
    r = changed;
    if (infrow + infcol > 0) return;
    if (pass > z.maxredpass) {
      if (z.maxredpass <= 9) return;
      return converged();
    }
  }
}
