// The feasibility test of the infeasibility analysis: the activity flags become a test
// problem (relaxed sides and bounds at minus or plus infinity), the search state restarts
// with root range reduction, and, unless that already proves the box empty, the search runs
// with a node budget. Class 1 feasible, 2 infeasible, 3 inconclusive.
#include <algorithm>
#include <cmath>

#include "newsolver/iis/zaniisfrontend.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/search/zansearch.h"

namespace {

constexpr int kNodeBudget = 1000;  // further nodes of one test search

void trace(int level, const char* text) {
  if (zanspace.debug >= level) zanio::writefree(zanspace.dout, {text});
}

// The constraint's own row of the linear form, 0 when it has none.
int ownRow(int i) {
  const ZanSpace& s = zanspace;
  if (i < 1 || i > s.mapmtoalin.size()) return 0;
  const int r = s.mapmtoalin(i);
  return r >= 1 && r <= s.lrlin.size() && r <= s.urlin.size() ? r : 0;
}

double constantOf(int i) {
  const ZanSpace& s = zanspace;
  if (i > s.mapm.size()) return 0;
  const int p = s.mapm(i) + 1;
  return p >= 1 && p <= s.feval.size() ? s.feval(p) : 0;
}

void freeRow(int r) {
  ZanSpace& s = zanspace;
  if (r < 1 || r > s.lrlin.size() || r > s.urlin.size()) return;
  s.lrlin(r) = -s.infinity;
  s.urlin(r) = s.infinity;
}

// The static bilinear rows made from linear row r.
void freeBilinearRows(int r) {
  ZanSpace& s = zanspace;
  if (zannlpcore::s.mbilstat <= 0 || zanbilstruct::bil.nstatrows <= 0) return;
  if (r < 1 || r + 1 > s.alin2bilstat.size()) return;
  for (int p = s.alin2bilstat(r); p < s.alin2bilstat(r + 1) && p <= s.bilstatrows.size(); ++p)
    freeRow(s.bilstatrows(p));
}

// The convex static rows hold quadratic forms of constraints with their sides built in; the
// record does not say which constraint a row came from, so during the analysis they are all
// free: a relaxed side must not stay enforced through them.
void freeConvexRows() {
  const int first = zannlpcore::s.mlinbase;
  for (int k = 0; k < zannlpcore::s.mcvxstat; ++k) freeRow(first + k);
}

// Sides of the convex static rows before the analysis, put back by zannlpresetside_, and the
// factor by which the problem build scaled each constraint's row (badly scaled rows have
// their coefficients and sides multiplied by it).
struct ConvexSides {
  Array1<double> lo, up;
  Array1<double> scale;
};
ConvexSides convexsides;

double scaleOf(int i) {
  const Array1<double>& a = convexsides.scale;
  return i >= 1 && i <= a.size() ? a(i) : 1.0;
}

// The node limit of the next test search: 1000 further nodes, within the user's limit for the
// main search and all tests together. False when that limit leaves no node.
bool nodesLeft() {
  ZanSpace& s = zanspace;
  const int user = zaniiswork.maxiterin;
  s.maxiter = s.itera > 0 ? s.itera + kNodeBudget : kNodeBudget;
  if (user > 0 && user < s.maxiter) s.maxiter = user;
  return s.itera < s.maxiter;
}

}  // namespace

double zaniisrowside_(int i, double value) {
  const double inf = zanspace.infinity;
  if (value <= -inf || value >= inf) return value;
  return (value - constantOf(i)) * scaleOf(i);
}

namespace {

// The scale of each constraint's row, read off a finite nonzero side.
void keepScales() {
  const ZanSpace& s = zanspace;
  ConvexSides& c = convexsides;
  if (s.numscaled <= 0 || zanmem::zanchksizereal(c.scale, std::max(s.morig, 1)) != 0) return;
  for (int i = 1; i <= s.morig && i <= s.lr.size(); ++i) {
    c.scale(i) = 1.0;
    const int r = ownRow(i);
    if (r == 0) continue;
    const double lo = s.lr(i) - constantOf(i), up = s.ur(i) - constantOf(i);
    if (s.ur(i) < 1e30 && std::fabs(up) > 1e-300 && s.urlin(r) < 1e30)
      c.scale(i) = s.urlin(r) / up;
    else if (s.lr(i) > -1e30 && std::fabs(lo) > 1e-300 && s.lrlin(r) > -1e30)
      c.scale(i) = s.lrlin(r) / lo;
  }
}

bool kept(int j) {
  const ZanSpace& s = zanspace;
  const int type = j <= s.typeofvar.size() ? s.typeofvar(j) : 0;
  return type == 1 || (s.iisint == 0 && type == 2);
}

}  // namespace

void zaniiskeepstaticsides_() {
  const ZanSpace& s = zanspace;
  const int first = zannlpcore::s.mlinbase, count = zannlpcore::s.mcvxstat;
  ConvexSides& c = convexsides;
  c = {};
  if (count > 0 && (zanmem::zanchksizereal(c.lo, count) != 0 ||
                    zanmem::zanchksizereal(c.up, count) != 0))
    c = {};
  for (int k = 1; k <= c.lo.size() && first + k - 1 <= s.urlin.size(); ++k)
    c.lo(k) = s.lrlin(first + k - 1), c.up(k) = s.urlin(first + k - 1);
  keepScales();
}

void zannlpsetside_(double value, int k) {
  ZanSpace& s = zanspace;
  const int i = k < 1 ? -k : k;
  if (i < 1 || i > s.lr.size() || i > s.ur.size()) return;
  (k < 1 ? s.lr(i) : s.ur(i)) = value;
  const int r = ownRow(i);
  if (r > 0) {
    (k < 1 ? s.lrlin(r) : s.urlin(r)) = zaniisrowside_(i, value);
    freeBilinearRows(r);
  }
  freeConvexRows();
  if (&zannlpsetsidec_ != nullptr) zannlpsetsidec_(value, k);
}

void zannlpresetside_() {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= s.morig && i <= s.lrorig.size() && i <= s.lr.size(); ++i) {
    s.lr(i) = s.lrorig(i), s.ur(i) = s.urorig(i);
    const int r = ownRow(i);
    if (r == 0) continue;
    s.lrlin(r) = zaniisrowside_(i, s.lrorig(i));
    s.urlin(r) = zaniisrowside_(i, s.urorig(i));
  }
  const int bilfirst = zannlpcore::s.mlinbase + zannlpcore::s.mcvxstat - 1;
  for (int k = 1; k <= zannlpcore::s.mbilstat && k <= s.lrbilstat.size(); ++k)
    if (bilfirst + k <= s.urlin.size())
      s.lrlin(bilfirst + k) = s.lrbilstat(k), s.urlin(bilfirst + k) = s.urbilstat(k);
  const ConvexSides& c = convexsides;
  for (int k = 1; k <= c.lo.size(); ++k) {
    const int r = zannlpcore::s.mlinbase + k - 1;
    if (r <= s.urlin.size()) s.lrlin(r) = c.lo(k), s.urlin(r) = c.up(k);
  }
  if (&zannlpresetsidec_ != nullptr && s.lrorig.size() >= s.morig && s.morig > 0)
    zannlpresetsidec_(s.lrorig.data(), s.urorig.data());
}

void zaniissetprob_(int m, int n, Array1<double>& xlo, Array1<double>& xup) {
  ZanSpace& s = zanspace;
  const ZanIisWork& w = zaniiswork;
  const int own = zannlpcore::s.mlinbase - 1;
  if (s.numint > 0 && s.lrlinplusagg.size() >= own && s.urlinplusagg.size() >= own)
    for (int r = 1; r <= own; ++r) s.lrlin(r) = s.lrlinplusagg(r), s.urlin(r) = s.urlinplusagg(r);
  for (int i = 1; i <= m; ++i) {
    zannlpsetside_(w.locon(i) != 0 ? s.lrorig(i) : w.neginfinity, -i);
    zannlpsetside_(w.upcon(i) != 0 ? s.urorig(i) : s.infinity, i);
  }
  for (int j = 1; j <= s.norig; ++j) {
    const bool fixed = kept(j);
    xlo(j) = fixed || w.lovar(j) != 0 ? s.xloorig(j) : w.neginfinity;
    xup(j) = fixed || w.upvar(j) != 0 ? s.xuporig(j) : s.infinity;
  }
  for (int j = s.norig + 1; j <= n; ++j) xlo(j) = w.neginfinity, xup(j) = s.infinity;
  for (int j = 1; j <= n && j <= s.xlopres.size(); ++j)
    s.xlopres(j) = xlo(j), s.xuppres(j) = xup(j);
}

void zaniismain_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
                 int& status, int& emptyvar, int& testclass) {
  ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  trace(40, ">>> calling zanmain");
  zaniissetprob_(m, n, xlo, xup);
  zaniisprintdebug_(xlo, xup, m, n, s.debug, s.dout);
  int result = 0;
  testclass = 3;
  // An infeasible verdict of the LP solver that nothing verified proves nothing, nor does a
  // node LP that failed: a test whose restart or search met one is inconclusive (an unbounded
  // relaxation can be reported infeasible without a ray, which the LP layer fails).
  const int unverified = zanlpunproven(s);
  if (zanreset_(xlo, xup, result, emptyvar) != 0) {
    status = 7;
    return;
  }
  if (result == zanreducestatus::kInfeasible) {
    status = 1;
    s.nodeopt = -3;
    if (zantimeleft_() <= 0) {
      status = w.zanstatusin = 4;
    } else if (zanlpunproven(s) == unverified) {
      testclass = 2;
    }
  } else if (!nodesLeft()) {
    // The user's limit is spent by the main search and the earlier tests. The search stops
    // only when its counter equals the limit after a node, so from a counter already there
    // it would not stop at all: the test ends on its node budget without a search.
    status = 3;
  } else {
    status = w.zanstatusin;
    double ubound = s.infinity;
    zanmain_(xlo, xup, n, m, args.leftopenspace, args.rightopenspace, args.boundsspace,
             args.maxsub, args.nbin, args.ndisc, args.ncont, ubound, args.xbest, args.vardual,
             args.rowdual, status, emptyvar);
    if (status != 1 && status != 3) w.zanstatusin = status;
    // Infeasible only on a proof: a completed search without a point, every node closed on
    // a verified verdict. A search that had to bound variables the test problem leaves
    // unbounded proves nothing about the unbounded problem when it finds no point.
    if (status == 1 && s.nodeopt >= 0) testclass = 1;
    if (status == 1 && s.nodeopt == -3 && s.missingbounds < 1 &&
        zanlpunproven(s) == unverified)
      testclass = 2;
  }
  if (testclass == 3) w.inconclusive = 1;
  if (s.debug >= 40) {
    zanio::writefree(s.dout, {">>> zanstatus, nodeopt", status, s.nodeopt});
    zanio::writefree(s.dout, {">>> search status ", testclass,
                              "(1=feasible, 2=infeasible, 3=inconclusive)"});
    zanio::writefree(s.dout, {""});
  }
}
