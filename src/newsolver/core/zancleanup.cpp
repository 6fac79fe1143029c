// Clean-up solve at the best point (duals, possibly a better point) and the auxiliary values
// that a point's original variables imply.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/lp/zanlowerbound.h"

namespace {

// Sizes the work vectors of the clean-up for nb variables and morig constraints.
bool sizeWork(int nb, int morig) {
  ZanSpace& s = zanspace;
  return zanmem::zanchksizereal(s.lc6, nb) == 0 && zanmem::zanchksizereal(s.uc6, nb) == 0 &&
         zanmem::zanchksizereal(s.margn, nb) == 0 &&
         zanmem::zanchksizereal(s.pi6, std::max(morig, 1)) == 0;
}

// The node lower bounding on the box [lc6, uc6] as the clean-up's own node (id -1, parent
// -2, level -1): LP point into xlevel, marginals into margn.
void lowerBound(const Array1<double>& xbest, const Array1<double>& xlo,
                const Array1<double>& xup, Array1<double>& xlevel, int feasknown) {
  ZanSpace& s = zanspace;
  const int nb = zannlpcore::s.nb;
  Array1<double> xloc;
  if (zanmem::zanchksizereal(xloc, nb) != 0) return;
  double value = s.infinity, dualvalue = -s.infinity, firstpass = -s.infinity;
  double bestvalue = -s.infinity;
  int tightened = 0, status = 0, lbpoint = 0;
  const double inf = s.infinity;
  zannlpuser2_(s.zub, s.lc6, s.uc6, xlevel, xloc, xbest, xlo, xup, value, dualvalue, s.margn,
               tightened, nb, status, 0, 0, 0.0, s.c, -1, 0, -1, -2, inf, inf, feasknown,
               s.itera, lbpoint, s.margloc, s.piloc, 1, firstpass, bestvalue, 0, 0, 0.0, -inf);
}

// LP variant: integer variables fixed at the incumbent, the linear relaxation solved anew.
bool lpVariant(Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
               Array1<double>& xlevel, int nodeopt) {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= zannlpcore::s.nb; ++i) {
    const bool fixed = i <= s.numint;
    s.lc6(i) = fixed ? xbest(i) : xlo(i);
    s.uc6(i) = fixed ? xbest(i) : xup(i);
    xlevel(i) = s.lc6(i);
  }
  zanlpfree_(0);
  if (zaninitlpsolver_(zannlpcore::s.nb, s.alin, s.ialin, s.jalin, zannlpcore::s.mlin, s.lrlin, s.urlin, xlo, xup) != 0)
    return false;
  const int tdo = s.tdo, mdo = s.mdo, baskp = s.baskp, pmdo = s.pmdo, passes = s.maxredpass;
  const int lpalg = s.lpalg;
  s.tdo = s.mdo = s.baskp = s.pmdo = s.maxredpass = 0;
  s.mipcall = false;
  // The LP is loaded afresh, with no basis. Left to choose (lpalg 0), the first lower
  // bounding of a run takes the primal simplex, and a run solved in preprocessing meets its
  // first lower bounding here: on an LP of 200,000 columns that took twice as long as the
  // dual simplex of the preprocessing had taken for the same LP. The dual simplex it is, as
  // at every later node.
  if (lpalg == 0) s.lpalg = 2;
  const double t = zanstarttime_(s.loctime);
  lowerBound(xbest, xlo, xup, xlevel, nodeopt >= -2 ? 1 : 0);
  s.loctime = zanendtime_(t);
  s.tdo = tdo, s.mdo = mdo, s.baskp = baskp, s.pmdo = pmdo, s.maxredpass = passes;
  s.lpalg = lpalg;
  // Each constraint's price is the dual of its own row of the linear form, as the front end
  // recorded it: relaxation-only rows and auxiliary definitions lie between those rows, and
  // a constraint without a row of its own has no price.
  const Array1<double>& duals = zanlpduals_();
  if (s.gotdual != 0)
    for (int k = 1; k <= s.morig; ++k) {
      const int row = k <= s.mapmtoalin.size() ? s.mapmtoalin(k) : 0;
      s.pi6(k) = row >= 1 && row <= duals.size() ? duals(row) : 0.0;
    }
  return true;
}

// NLP variant: one local solve in a small box around the incumbent.
bool nlpVariant(Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                Array1<double>& xlevel, double zub) {
  ZanSpace& s = zanspace;
  if (s.numloc == 0 && s.dolocal == 0) return false;
  const double w = static_cast<double>(0.1f);
  for (int i = 1; i <= zannlpcore::s.nb; ++i) {
    if (i <= s.numint) {
      s.lc6(i) = s.uc6(i) = xbest(i);
    } else {
      const double lo = xbest(i) - w, up = xbest(i) + w;
      s.lc6(i) = std::isnan(lo) ? xlo(i) : std::max(xlo(i), lo);
      s.uc6(i) = std::isnan(up) ? xup(i) : std::min(xup(i), up);
    }
    xlevel(i) = std::min(std::max(xbest(i), s.lc6(i)), s.uc6(i));
  }
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  double f = 0, dualbound = 0;
  int info = 0;
  const int mode = -1, keepbasis = 0, unused = 0;
  const double t = zanstarttime_(s.loctime);
  zannlps_(zub, mode, d.mb, d.nb, d.neb, s.lc6, s.uc6, keepbasis, unused, xlevel, s.margn, f,
           dualbound, info, unused, unused, unused, 0.0, unused, d.nnobj, d.nnconjac, d.nnjac,
           d.nenl, kNlpProblemMarker, s.pi6);
  s.loctime = zanendtime_(t);
  return true;
}

}  // namespace

void zannlpcleanup_(Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                    Array1<double>& xlevel, Array1<double>& vardual, Array1<double>& rowdual,
                    double& zub, double& ubound, int& status, int nodeopt) {
  ZanSpace& s = zanspace;
  if (s.numcrreds > 0) {
    s.crdo = 0;
    s.gotdualbest = 0;
  } else if (s.gotdualbest != 0) {
    return;
  }
  if (s.gotraybest != 0 || s.numsolfound == 0) return;
  if (!sizeWork(zannlpcore::s.nb, s.morig) || xlevel.size() < zannlpcore::s.nb || xbest.size() < zannlpcore::s.nb) return;
  s.cleanupcalling = 1;
  s.miprel = 0;
  const bool linear = s.mbil + s.mmono + s.mpow + s.mlog <= 0;
  const bool solved = linear ? lpVariant(xlo, xup, xbest, xlevel, nodeopt)
                             : nlpVariant(xlo, xup, xbest, xlevel, zub);
  if (!solved) return;
  int feasible = 0;
  zanuser73up_(xlo, xup, xlevel, zannlpcore::s.nb, s.norig, feasible, xbest, ubound, zub, vardual, rowdual,
               s.morig, s.margn, s.pi6, s.gotdual);
  const double tol = std::fabs(s.validlb) <= 1 ? 1e-5 : 1e-5 * std::fabs(s.validlb);
  if (s.validlb - tol > ubound) {
    if (std::fabs(ubound) < s.infinity) status = 5;
    else s.validlb = ubound;
  }
}

void zancleanup_(Array1<double>& xlo, Array1<double>& xup, Array1<double>&, Array1<double>&,
                 Array1<double>& xbest, Array1<double>& xlevel, Array1<double>& vardual,
                 Array1<double>& rowdual, Array1<double>&, double& zub, double&,
                 double& ubound, int, int& status, int&, Array1<double>&, Array1<double>&,
                 Array1<int>&, int&, int& nodeopt, int&, int&) {
  const ZanSpace& s = zanspace;
  if (s.prlevel > 0) zanio::write(zanio::kScreen, "(/,t2, a)", {"Cleaning up"});
  if (s.debug > 9) zanio::write(s.dout, "(/,t2, a)", {"Cleaning up"});
  if (s.summary > 0) zanio::write(zanio::kSummary, "(/,t2, a)", {"Cleaning up"});
  zannlpcleanup_(xlo, xup, xbest, xlevel, vardual, rowdual, zub, ubound, status, nodeopt);
}

void zannlpconintro_(Array1<double>& x) {
  const ZanSpace& s = zanspace;
  for (int i = s.norig + 1; i <= s.n && i <= x.size(); ++i) {
    const int code = s.nlinvar(i), k = code / 10, kind = code % 10;
    switch (kind) {
      case 1: x(s.logy(k)) = std::log(x(s.logx(k))); break;
      case 2: x(s.powy(k)) = zanbasepower_(s.powp(k), x(s.powx(k))); break;
      case 3: x(s.monoy(k)) = zanpower_(x(s.monox(k)), s.monop(k)); break;
      case 4:
        if (i == s.bilw(k)) x(i) = x(s.bilx(k)) * x(s.bily(k));
        else if (i == s.bily(k)) x(i) = x(s.bilw(k)) / x(s.bilx(k));
        else x(s.bilx(k)) = x(s.bilw(k)) / x(s.bily(k));
        break;
      default: {
        const int r = s.introrow(i);
        x(i) = 0;
        double sum = 0;
        for (int j = s.ialin(r); j < s.ialin(r + 1); ++j) sum += s.alin(j) * x(s.jalin(j));
        x(i) = (s.urlin(r) - sum) / s.introcoeff(i);
      }
    }
  }
}

void zanconintro_(Array1<double>& x, int /*n*/) { zannlpconintro_(x); }
