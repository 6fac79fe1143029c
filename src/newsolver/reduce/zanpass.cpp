// One range-reduction pass: the box is tightened once against every term and
// row family the solver keeps, in a fixed order, stopping at the first row that
// proves it infeasible.
#include <cmath>

#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/cvx/zancvx.h"

namespace {

constexpr int kRowsOnly = 0;  // the pass always tightens (tests-only mode is off for the run)

/// The box, the outcome and the infeasibility outputs of one pass.
struct Pass {
  Array1<double>& lo;
  Array1<double>& up;
  double target;
  int& status;
  int& infrow;
  int& infcol;
};

void trace(const char* text) {
  if (zanspace.debug > 79) zanio::write(zanspace.dout, "(' >>> ', a)", {text});
}

void trace(const char* text, int v) {
  if (zanspace.debug > 79) zanio::write(zanspace.dout, "(' >>> ', a, x, i7)", {text, v});
}

/// Row `row` of a store through the row tightening; true when it proved the box
/// infeasible.
bool rowInfeasible(Pass& p, const Array1<double>& a, const Array1<double>& lr,
                   const Array1<double>& ur, int row, int m, const Array1<int>& ia,
                   const Array1<int>& ja) {
  const ZanSpace& z = zanspace;
  zanlbttone_(p.lo, p.up, a, lr, ur, row, m, zannlpcore::s.n, ia, ja, p.status, z.debug, z.dout,
              p.infrow, p.infcol, kRowsOnly);
  return p.infrow + p.infcol > 0;
}

bool inTable(int k, int count) { return k >= 1 && k <= count; }

/// The convex tightening reports an infeasible item by emptying a variable's interval; true
/// (with that variable in infcol) when one is empty.
bool emptiedInterval(Pass& p) {
  for (int i = 1; i <= zannlpcore::s.n; ++i) {
    if (p.lo(i) > p.up(i) + 1e-6) {
      p.infcol = i;
      return true;
    }
  }
  return false;
}

/// The term (logarithm, power, monomial, bilinear) or the defining linear row of every
/// auxiliary variable, each as its switch allows.
bool auxiliaries(Pass& p) {
  const ZanSpace& z = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  const int last = d.n < z.nlinvar.size() ? d.n : z.nlinvar.size();
  for (int j = d.norig + 1; j <= last; ++j) {
    const int k = z.nlinvar(j) / 10, kind = z.nlinvar(j) % 10;
    if (kind == 1) {
      if (z.logbt == 1 && inTable(k, z.mlog))
        zanlogbttone_(p.lo, p.up, z.logx, z.logy, k, p.status, z.debug, z.dout);
    } else if (kind == 2) {
      if (z.powbt == 1 && inTable(k, z.mpow))
        zanpowbttone_(p.lo, p.up, z.powp, z.powx, z.powy, k, z.inttol, p.status, z.debug, z.dout);
    } else if (kind == 3) {
      if (z.monobt == 1 && inTable(k, z.mmono))
        zanmonobttone_(p.lo, p.up, z.monox, z.monop, z.monoy, k, p.status, z.debug, z.dout,
                       z.infinity);
    } else if (kind == 4) {
      if (z.bbt == 1 && inTable(k, z.mbil))
        zanbbttone_(p.lo, p.up, z.bilx, z.bily, z.bilw, k, p.status, z.debug, z.dout);
    } else if (z.lbttdo == 1 && z.introrow.size() >= j) {
      trace("Doing lbtt on linear introduced row", z.introrow(j));
      if (rowInfeasible(p, z.alin, z.lrlin, z.urlin, z.introrow(j), d.mlin, z.ialin, z.jalin))
        return true;
    }
  }
  return false;
}

/// All root rows in one call.
bool rootRows(Pass& p) {
  const ZanSpace& z = zanspace;
  const ZanRowMngt& rm = zanrowmngtstruct;
  if (z.arootlbttdo != 1 || rm.rootsizerow <= 0) return false;
  trace("Doing lbtt on aroot");
  zanlbtt_(p.lo, p.up, rm.aroot, rm.rootlr, rm.rootur, rm.rootsizerow, zannlpcore::s.n, rm.iaroot,
           rm.jaroot, p.status, z.debug, z.dout, p.infrow, p.infcol, kRowsOnly);
  trace("Done lbtt on aroot");
  return p.infrow + p.infcol > 0;
}

/// The cuts of one store (global or local) whose LP-row entry is not negative.
bool cutStore(Pass& p, const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
              const Array1<double>& lr, const Array1<double>& ur, const Array1<int>& lpind,
              int count, bool global) {
  trace(global ? "Doing lbtt on global cuts" : "Doing lbtt on local cuts");
  for (int i = 1; i <= count; ++i) {
    if (lpind(i) < 0) continue;
    trace(global ? "Doing lbtt on global cut" : "Doing lbtt on local cut", i);
    if (rowInfeasible(p, a, lr, ur, i, count, ia, ja)) return true;
  }
  trace(global ? "Done lbtt on global cuts" : "Done lbtt on local cuts");
  return false;
}

/// The aggregated rows; the aggregated copy of the objective row alone
/// is tightened under the objective target (upper side raised by the target),
/// every other row keeps its sides. Changed sides are put back after the row.
bool aggregatedRows(Pass& p) {
  ZanSpace& z = zanspace;
  if (z.mlinplusagg <= 0 || z.mlinagg <= 0) return false;
  const int m0 = z.mlinplusagg - z.mlinagg;  // rows before the aggregated ones, plus one
  trace("Doing lbtt on alinagg");
  for (int i = 1; i <= z.mlinagg; ++i) {
    const int r = m0 + i - 1;
    const bool objective = z.rowagg.size() >= i && z.rowagg(i) == m0;
    const double savedlr = z.lrlinplusagg(r), savedur = z.urlinplusagg(r);
    if (objective) {
      z.lrlinplusagg(r) = -z.infinity;
      z.urlinplusagg(r) = z.obttdo != 0 ? savedur + p.target : z.infinity;
    }
    trace("Doing lbtt on alinagg row", i);
    const bool infeasible = rowInfeasible(p, z.alinplusagg, z.lrlinplusagg, z.urlinplusagg, r,
                                          z.mlinplusagg, z.ialinplusagg, z.jalinplusagg);
    z.lrlinplusagg(r) = savedlr;
    z.urlinplusagg(r) = savedur;
    if (infeasible) return true;
  }
  trace("Done lbtt on alinagg");
  return false;
}

/// The convex quadratic rows rebuilt for the current box.
bool quadraticRows(Pass& p) {
  const ZanSpace& z = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  zancvxqdrd_(d.norig, d.n, z.alin, z.ialin, z.jalin, d.mlin, z.lrlin, z.urlin, p.lo, p.up,
              z.nlinvar, z.infinity);
  trace("Doing lbtt on aquad");
  for (int i = 1; i <= z.mquad; ++i) {
    trace("Doing lbtt on aquad row", i);
    if (rowInfeasible(p, z.aquad, z.lrquad, z.urquad, i, z.mquad, z.iquad, z.jquad)) return true;
  }
  trace("Done lbtt on aquad");
  return false;
}

// An identified relation holds only as exactly as it was identified: two definition rows
// count as proportional when their coefficient ratios agree within 1e-8, so x(i) = c1 x(j) + c2
// may be off by 1e-8 of the magnitudes of the rows' terms, which the pass does not see. A
// proposal through a relation therefore gives a bound its sign only beyond the unknown-rounding
// floor, and beyond the rounding of its own sum where that is larger.
ZanRounding relationRounding(double sum) {
  const ZanRounding own = zansumrounding(sum);
  return own.abs > kZanUnknownRounding.abs ? own : kZanUnknownRounding;
}

/// The rounding of c1 * u + c2: a sum of two terms.
ZanRounding imageRounding(double c1, double c2, double u) {
  return relationRounding(std::fabs(c1 * u) + std::fabs(c2));
}

/// The rounding of (w - c2) / c1: the difference's, then the quotient's.
ZanRounding preimageRounding(double c1, double c2, double w) {
  return {kZanUlp, relationRounding(std::fabs(w) + std::fabs(c2)).abs / std::fabs(c1)};
}

/// The identified relations x(i) = c1 x(j) + c2, used in both directions, each end of a
/// proposal with its own rounding.
void identifiedRelations(Pass& p) {
  const ZanSpace& z = zanspace;
  trace("Using identified relations");
  for (int k = 1; k <= z.multnr; ++k) {
    const int i = z.multi(k), j = z.multj(k);
    const double c1 = z.multc1(k), c2 = z.multc2(k);
    const double a = c1 * p.lo(j) + c2, b = c1 * p.up(j) + c2;
    const ZanRounding ra = imageRounding(c1, c2, p.lo(j)), rb = imageRounding(c1, c2, p.up(j));
    if (c1 >= 0)
      zanreduceit_(p.lo(i), p.up(i), a, b, p.status, ra, rb);
    else
      zanreduceit_(p.lo(i), p.up(i), b, a, p.status, rb, ra);
    if (std::fabs(c1) <= 1e-8) continue;
    const double u = (p.lo(i) - c2) / c1, v = (p.up(i) - c2) / c1;
    const ZanRounding ru = preimageRounding(c1, c2, p.lo(i));
    const ZanRounding rv = preimageRounding(c1, c2, p.up(i));
    if (c1 > 0)
      zanreduceit_(p.lo(j), p.up(j), u, v, p.status, ru, rv);
    else
      zanreduceit_(p.lo(j), p.up(j), v, u, p.status, rv, ru);
  }
  trace("Done lbtt on identified relationships");
}

bool rowSteps(Pass& p) {
  const ZanSpace& z = zanspace;
  const ZanRowMngt& rm = zanrowmngtstruct;
  if (rootRows(p)) return true;
  if (z.lbttdo == 1 && z.obttdo == 1) {
    trace("Doing lbtt on objective function cut alin row", zannlpcore::s.mlin);
    if (rowInfeasible(p, z.alin, z.lrlin, z.urlin, zannlpcore::s.mlin, zannlpcore::s.mlin, z.ialin,
                      z.jalin))
      return true;
  }
  if (z.gclbttdo == 1 &&
      cutStore(p, rm.gacut, rm.giacut, rm.gjacut, rm.glr, rm.gur, rm.glpind, rm.gcutsizerow, true))
    return true;
  if (z.lclbttdo == 1 &&
      cutStore(p, rm.lacut, rm.liacut, rm.ljacut, rm.llr, rm.lur, rm.llpind, rm.lcutsizerow, false))
    return true;
  if (z.agglbttdo == 1 && aggregatedRows(p)) return true;
  if (z.cvxequad == 1 && quadraticRows(p)) return true;
  return false;
}

}  // namespace

void zannlpuser1_(Array1<double>& lo, Array1<double>& up, double target, int, int& status, int, int,
                  const Array1<double>&, const Array1<double>&, int& infrow, int& infcol) {
  ZanSpace& z = zanspace;
  const int mlin = zannlpcore::s.mlin;
  if (mlin >= 1 && z.lrlin.size() >= mlin && z.urlin.size() >= mlin) {
    z.lrlin(mlin) = -z.infinity;
    z.urlin(mlin) = z.obttdo != 0 ? target : z.infinity;
  }
  zannlpuser1actual_(lo, up, target, status, infrow, infcol);
}

void zannlpuser1actual_(Array1<double>& lo, Array1<double>& up, double target, int& status,
                        int& infrow, int& infcol) {
  const ZanSpace& z = zanspace;
  infrow = 0;
  infcol = 0;
  Pass p{lo, up, target, status, infrow, infcol};
  if (z.citdo) zancitred_(lo, up, status);
  bool infeasible = auxiliaries(p);
  if (!infeasible && z.cvxbt == 1) {
    const int unread = 0;
    zancvxbtt_(lo, up, unread, unread, unread, unread, unread, unread, zannlpcore::s.n, status,
               z.debug, z.dout);
    infeasible = emptiedInterval(p);
  }
  if (!infeasible) infeasible = rowSteps(p);
  if (infeasible) {
    status = zanreducestatus::kInfeasible;
    if (z.debug == 100) zanio::writefree(z.dout, {">>> infeasible row/col", infrow, infcol});
    return;
  }
  if (z.intromultdo == 1) identifiedRelations(p);
}
