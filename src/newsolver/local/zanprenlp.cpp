// Root preprocessing driver: runs the phases on the root box in their fixed order (domains,
// objective integrality, start point, corners and origin, root range reduction and probing,
// the first local search, the convexity test, the LP phases and the multistart) with the
// settle checks they share, and ends with the final emptiness check and the clean-up.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zandel.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zancollapse.h"
#include "newsolver/search/zanhooks.h"

namespace {

// Marks an entry of xbest for which no start value was given; zanprestart_ compares against it
// with a margin of 1e-4.
constexpr double kUnset = -111111.0;
// Distinct values of an integral objective differ by at least 1, so a gap just under 1 already
// rules out a better value. The constant is a float widened to double, hence not exactly 0.9999.
constexpr double kEpsaIntegral = static_cast<double>(0.9999f);

// Ends the phases but not the run: on kFinal, zanprenlp_ still calls zanprefinal_ and cleanup.
PreFlow settled(ZanPreRun& p) {
  p.solved = 1;
  return PreFlow::kFinal;
}

// Raises zlbest to the bound that the objective's linear data give over the current box, and never
// lowers it. The NaN test comes first because a comparison with NaN is false, which would keep an
// unset bound unset forever.
void boundCheck(ZanPreRun& p) {
  const ZanSpace& s = zanspace;
  const double r = zannlpbndobj_(s.alin, s.ialin, s.jalin, p.mlin, p.lo, p.up);
  if (std::isnan(p.zlbest) || r > p.zlbest) p.zlbest = r;
}

// The box shrank to a point: that point is offered; a feasible one closes the gap, and an
// infeasible one leaves no feasible point in the box, so the incumbent (if any) is optimal.
PreFlow collapseCheck(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  int collapsed = 0, infeasible = 0;
  zancollapsed_(p.lo, p.up, s.xn, p.norig, p.n, collapsed, infeasible);
  if (collapsed == 0) return PreFlow::kGoOn;
  zanpreoffer37_(p, s.xn);
  if (p.feasible != 0) {
    // With zlbest 3 and zub 5 the bound becomes 5, so the gap is zero. A NaN bound is simply
    // replaced.
    p.zlbest = std::isnan(p.zlbest) ? p.zub : std::max(p.zlbest, p.zub);
  } else {
    p.zlbest = p.zub;
  }
  // The global copies of the lower bound must follow zlbest here, since no later phase runs to
  // update them.
  s.validlb = s.alowerbound = p.zlbest;
  return settled(p);
}

// Translates one check into the flow of the phases. Count, deletion and collapse go through
// settled(); an empty box only returns kFinal, because zanprefinal_ repeats that test and records
// the result; running out of time returns kCleanup, which skips zanprefinal_.
PreFlow oneCheck(ZanPreRun& p, PreCheck c) {
  const ZanSpace& s = zanspace;
  switch (c) {
    case PreCheck::kBound:
      boundCheck(p);
      return PreFlow::kGoOn;
    case PreCheck::kCount:
      // Stops as soon as the number of solutions found equals firstfeas.
      return s.firstfeas == s.numsolfound ? settled(p) : PreFlow::kGoOn;
    case PreCheck::kDeletion:
      return zandel_(p.zlbest, p.zub, s.cutoff, s.epsa, s.epsr) != 0 ? settled(p)
                                                                      : PreFlow::kGoOn;
    case PreCheck::kCollapse:
      return collapseCheck(p);
    case PreCheck::kEmpty:
      return zaninf_(p.lo, p.up, p.n) != 0 ? PreFlow::kFinal : PreFlow::kGoOn;
    case PreCheck::kTime:
      return zantimeleft_() <= 0 ? PreFlow::kCleanup : PreFlow::kGoOn;
  }
  return PreFlow::kGoOn;
}

void boxDump(const ZanPreRun& p, const char* title) {
  const ZanSpace& s = zanspace;
  zanio::writefree(s.dout, {title});
  zanio::write(s.dout, "(' >>>', t9, 'i', t20, a, t36, a, t52, a, t68, a)", {"ylow", "yup"});
  for (int i = 1; i <= p.n; ++i)
    zanio::write(s.dout, "(' >>>', i5, 2(1x, g18.12))", {i, p.lo(i), p.up(i)});
}

void dimensionDump(int norig) {
  const ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  constexpr const char* f = "(' >>> ', a, t35, i10)";
  zanio::write(s.dout, f, {"data for the NLP module are:"});
  const std::pair<const char*, int> counts[] = {
      {"norig =", norig},   {"n =", d.n},         {"mmono =", s.mmono}, {"mbil =", s.mbil},
      {"mlin =", d.mlin},   {"mpow =", s.mpow},   {"mlog =", s.mlog},   {"mref =", s.mref},
      {"ne =", d.ne},       {"neref =", s.neref}, {"nelin =", d.nelin},
      {"nerefcuts =", d.nerefcuts}};
  for (const auto& [name, v] : counts) zanio::write(s.dout, f, {name, v});
  zanio::write(s.dout, f, {"alinplusagg matrix is as follows"});
  zanio::write(s.dout, f, {"mlinplusagg =", s.mlinplusagg});
  // The row loop reads the start of row i + 1 as well, so i must stay below the size of the start
  // array.
  for (int i = 1; i <= s.mlinplusagg && i < s.ialinplusagg.size(); ++i) {
    zanio::write(s.dout, f, {"row:", i});
    std::vector<zanio::Item> cols{"ja:"}, vals{"lr, a, ur, type:"};
    vals.emplace_back(s.lrlinplusagg(i));
    // Row i owns the entries from its start up to, but not including, the start of the next row:
    // starts 1 and 4 give entries 1 to 3.
    for (int k = s.ialinplusagg(i); k < s.ialinplusagg(i + 1); ++k) {
      cols.emplace_back(s.jalinplusagg(k));
      vals.emplace_back(s.alinplusagg(k));
    }
    vals.emplace_back(s.urlinplusagg(i));
    vals.emplace_back(s.eqtypeplusagg(i));
    zanio::writefree(s.dout, zanio::Items(cols.data(), cols.size()));
    zanio::writefree(s.dout, zanio::Items(vals.data(), vals.size()));
  }
}

}  // namespace

// Corners and origin: each offered as a point, with the bound, count and deletion checks. They
// are built in a work vector of their own: `xn` keeps the start point for the first local search.
PreFlow zanprecorners_(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  // Replaces the -2 that zanprestart_ leaves for an uncorrected given start point; the corners and
  // the origin are not that point.
  p.code = -1;
  Array1<double> corner;
  if (zanmem::zanchksizereal(corner, p.n) != 0) return PreFlow::kGoOn;  // corners are optional
  // Fills the work vector by the given rule, offers it, and copies the feasibility answer to the
  // caller's flag before a later offer overwrites p.feasible. The bound check precedes the
  // deletion check so that the latter sees the newest zlbest.
  const auto offer = [&](auto value, int& flag) {
    for (int j = 1; j <= p.n; ++j) corner(j) = value(j);
    zanpreoffer37_(p, corner);
    flag = p.feasible;
    return zanpresettle_(p, {PreCheck::kBound, PreCheck::kCount, PreCheck::kDeletion});
  };
  PreFlow f = offer([&](int j) { return p.lo(j); }, p.lcfeas);
  if (f == PreFlow::kGoOn) f = offer([&](int j) { return p.up(j); }, p.ucfeas);
  // Without a given start point, zanprestart_ has already built this same point nearest to zero
  // and phases has offered it, so it is tried here only when a given point lay inside the box.
  if (f == PreFlow::kGoOn && p.inside != 0) {
    f = offer(
        [&](int j) {
          if (j > p.norig) return 0.0;
          if (p.lo(j) <= 0 && 0 <= p.up(j)) return 0.0;
          // Zero is outside the range, so the bound nearer to it is taken: [-5, -2] gives -2 and
          // [3, 8] gives 3.
          return std::fabs(p.lo(j)) <= std::fabs(p.up(j)) ? p.lo(j) : p.up(j);
        },
        p.originfeas);
    for (int j = 1; j <= p.norig && j <= s.ycopy.size(); ++j) s.ycopy(j) = corner(j);
  }
  if (f == PreFlow::kGoOn && s.debug > 0) {
    zanio::writefree(s.dout, {">>> evaluation of feasibility of lc gave lcfeas = ", p.lcfeas});
    zanio::writefree(s.dout, {">>> evaluation of feasibility of uc gave ucfeas = ", p.ucfeas});
    if (p.inside != 0)
      zanio::writefree(s.dout, {">>> evaluation of feasibility of origin gave originfeas = ",
                                p.originfeas});
  }
  return f;
}

namespace {

// LP set-up: the objective row's sides, the extreme-point marks and the root LP. False when
// the LP layer cannot be opened (status 7).
bool lpSetup(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  // Row mlin holds the objective. Its lower side stays open, and its upper side is the reduced
  // incumbent value only when obttdo is 1; otherwise the row restricts nothing.
  const double zr = zanzubreduce_(p.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  s.lrlin(p.mlin) = -s.infinity;
  s.urlin(p.mlin) = s.obttdo == 1 ? zr : s.infinity;
  if (s.xtrmdo == 1) {
    zaninitpurify_(p.xlo, p.xup, p.mlin, p.n, p.norig, zannlpcore::s.mlinbase);
    for (int j = 1; j <= p.n && j <= s.xtrm.size(); ++j)
      if (s.xtrm(j) != 0) ++s.numextreme;
  }
  if (zaninitlpsolver_(p.n, s.alin, s.ialin, s.jalin, p.mlin, s.lrlin, s.urlin, p.lo, p.up) !=
      0) {
    // Status 7 with lpinit still 0 is how zanprenlp_ recognises this failure and leaves without
    // the final check or clean-up.
    p.status = 7;
    return false;
  }
  return true;
}

// Root range reduction and probing.
PreFlow rootReduction(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  p.code = -1;
  if (s.tdo == 1) {
    if (s.debug > 0) zanio::writefree(s.dout, {">>> preprocessing calls user1"});
    const PreFlow f = zanprereduce_(p);
    if (f != PreFlow::kGoOn) return f;
    // The reduction may have moved the bounds, so the bound is recomputed before the gap is
    // tested, and the box is then tested for having become a point or empty.
    const PreFlow g = zanpresettle_(p, {PreCheck::kBound, PreCheck::kDeletion,
                                        PreCheck::kCollapse, PreCheck::kEmpty});
    if (g != PreFlow::kGoOn) return g;
  } else if (zaninf_(p.lo, p.up, p.n) != 0) {
    return PreFlow::kFinal;
  }
  if (s.numredelems > 0) {
    int tightened = 0;
    zanpcr_(p.lo, p.up, p.n, 0, tightened, p.xlo, p.xup, 0, 0, p.zub);
    if (tightened != 0) p.rr = 1;
  }
  return PreFlow::kGoOn;
}

// Convexity test of the whole problem over the box.
PreFlow convexity(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (s.iscvxdo != 1) return PreFlow::kGoOn;
  s.iscvxtime = zanstarttime_(s.iscvxtime);
  s.thisnlpisconvex = zannlpisconvexbox_(p.lo, p.up, p.n, 0);
  s.iscvxtime = zanendtime_(s.iscvxtime);
  const int r = s.thisnlpisconvex;
  // A result of 1 or -1 counts as definite and switches the test off; other values leave it on.
  if (std::abs(r) == 1) s.iscvxdo = 0;
  if (r > 0) {
    // With no integer variables, a convex problem has no local optimum worse than the global one,
    // so the incumbent is taken as optimal and the bound is lifted to it. This also requires
    // gotdualbest to be set.
    if (s.numint <= 0 && s.gotdualbest != 0) {
      p.zlbest = std::isnan(p.zlbest) ? p.zub : std::max(p.zlbest, p.zub);
      return settled(p);
    }
    s.pdo = 0;
  }
  return PreFlow::kGoOn;
}

// The phases from the domains to the multistart; kCleanup skips the final check.
PreFlow phases(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (s.domtdo == 1) {
    int changed = 0;
    zannlpchkdomains_(p.lo, p.up, p.n, changed);
    // The domain check can tighten the box until nothing is left; no point may then be offered
    // from it.
    if (zaninf_(p.lo, p.up, p.n) != 0) return PreFlow::kFinal;
  }
  // Must come before the first deletion check, which uses the epsa that this call may raise.
  zanpreobjint_();
  // Sets xn, margn and the code that the offer on the next line reads.
  zanprestart_(p);
  zanpreoffer37_(p, s.xn);
  PreFlow f = zanpresettle_(
      p, {PreCheck::kCount, PreCheck::kBound, PreCheck::kDeletion, PreCheck::kCollapse});
  if (f == PreFlow::kGoOn) f = zanprecorners_(p);
  if (f != PreFlow::kGoOn) return f;
  if (!lpSetup(p)) return PreFlow::kCleanup;
  s.lpinit = 1;  // the layer is open: the end of the run closes it, even after a time-out
  if (zantimeleft_() <= 0) return PreFlow::kCleanup;
  if ((f = rootReduction(p)) != PreFlow::kGoOn) return f;
  if (s.numloc != 0 && (f = zanprefirstlocal_(p)) != PreFlow::kGoOn) return f;
  if (zantimeleft_() <= 0) return PreFlow::kCleanup;
  if ((f = convexity(p)) != PreFlow::kGoOn) return f;
  // Read once, so that the multistart is told what was decided here about the LP phases.
  const bool lps = s.lpsol != 0;
  if (lps && (f = zanprelps_(p)) != PreFlow::kGoOn) return f;
  return zanpremultistart_(p, lps);
}

void cleanup(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  // These two vectors serve only one run; workSized sizes them again when the next one starts.
  s.cprelp = {};
  s.xboundinglp = {};
  if (s.numloc == -1 && p.multistarted) {
    const std::string text = "Number of local searches completed " + std::to_string(p.done);
    zanmessage_(text, static_cast<int>(text.size()));
  }
  if (s.debug > 9) boxDump(p, ">>> exiting preprocessing NLP with bounds:");
}

// Grows the work vectors that are too short and keeps longer ones, so repeated runs reuse the
// storage. False means an allocation failed, which zanprenlp_ turns into status 7.
bool workSized(int n, int norig, int m) {
  ZanSpace& s = zanspace;
  for (Array1<double>* a : {&s.xn, &s.margn, &s.cprelp})
    if (a->size() < n && zanmem::zanchksizereal(*a, n) != 0) return false;
  if (s.ycopy.size() < norig && zanmem::zanchksizereal(s.ycopy, norig) != 0) return false;
  if (s.xboundinglp.size() < norig && zanmem::zanchksizereal(s.xboundinglp, norig) != 0)
    return false;
  // piloc gets at least one entry even when there are no rows.
  return !(s.piloc.size() < std::max(m, 1) && zanmem::zanchksizereal(s.piloc, std::max(m, 1)));
}

void zanprenlp_(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (s.debug > 19) boxDump(p, ">>> entering preprocessing NLP with bounds:");
  // Saved here and put back after the clean-up, so a change of algorithm during the phases does
  // not outlast the run.
  const int lpalg = s.lpalg;
  // Both -1 and a number above n mean all variables: with n = 10, either -1 or 25 becomes 10.
  if (s.numbranch == -1 || s.numbranch > p.n) s.numbranch = p.n;
  if (!workSized(p.n, p.norig, p.m)) {
    p.status = 7;
    return;
  }
  const PreFlow f = phases(p);
  if (p.status == 7 && s.lpinit == 0) return;  // the LP layer could not be opened
  if (f != PreFlow::kCleanup) zanprefinal_(p);
  cleanup(p);
  s.lpalg = lpalg;
}

}  // namespace

// Runs the checks in the order listed and stops at the first that does not return kGoOn, so the
// caller's order matters: a kBound placed before kDeletion supplies the bound that the deletion
// test uses.
PreFlow zanpresettle_(ZanPreRun& p, std::initializer_list<PreCheck> checks) {
  for (PreCheck c : checks) {
    const PreFlow f = oneCheck(p, c);
    if (f != PreFlow::kGoOn) return f;
  }
  return PreFlow::kGoOn;
}

// An empty box holds nothing better than the incumbent, so the bound is set to zub. The variable
// number from zaninf_ is recorded only if an earlier phase has not already named one.
void zanprefinal_(ZanPreRun& p) {
  const int j = zaninf_(p.lo, p.up, p.n);
  if (j == 0) return;
  if (p.infvar == 0) p.infvar = j;
  p.zlbest = p.zub;
  p.solved = 1;
}

// Passes on p.code, so zanprestart_ or the current phase must have set it; the answer is read from
// p.feasible afterwards.
void zanpreoffer37_(ZanPreRun& p, Array1<double>& x) {
  ZanSpace& s = zanspace;
  zanuser37up_(p.xlo, p.xup, x, p.n, p.norig, p.feasible, p.xbest, p.zlbest, p.ubound, p.zub,
               p.vardual, p.rowdual, p.m, s.margn, s.piloc, 0, s.numsolfound, s.solutions,
               s.solpoolheap, s.solindex, 0, 0, p.nodeopt, p.code);
}

// Same arguments as zanpreoffer37_, except that the code is fixed at -1 whatever p.code holds.
void zanpreoffer73_(ZanPreRun& p, Array1<double>& x) {
  ZanSpace& s = zanspace;
  zanuser73up_(p.xlo, p.xup, x, p.n, p.norig, p.feasible, p.xbest, p.zlbest, p.ubound, p.zub,
               p.vardual, p.rowdual, p.m, s.margn, s.piloc, 0, s.numsolfound, s.solutions,
               s.solpoolheap, s.solindex, 0, 0, p.nodeopt, -1);
}

PreFlow zanprereduce_(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  const double zr = zanzubreduce_(p.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  zandeb1in_(p.lo, p.up, zr, p.n, s.debug, s.dout);
  int result = 0;
  zanuser1_(p.lo, p.up, zr, nullptr, p.n, result, 0, 0, p.xlo, p.xup, p.infvar);
  zandeb1out_(p.lo, p.up, p.n, result, s.debug, s.dout);
  // The reduction worked against the reduced incumbent value, so infeasible means that no
  // sufficiently better point remains, not that the problem has no solution. Hence the bound moves
  // to zub.
  if (result == zanreducestatus::kInfeasible) {
    p.rr = zanreducestatus::kInfeasible;
    p.zlbest = p.zub;
    return settled(p);
  }
  if (result == zanreducestatus::kReduced) p.rr = zanreducestatus::kReduced;
  return PreFlow::kGoOn;
}

void zanpreobjint_() {
  ZanSpace& s = zanspace;
  if (zannlpobjisint_() == 0) return;
  s.objisint = 1;
  if (s.debug > 0) {
    zanio::writefree(s.dout, {">>> Objective is integral!"});
    zanio::writefree(s.dout, {">>> Incoming epsa :", s.epsa});
  }
  // Only ever raises the tolerance: 1e-6 becomes about 0.9999, while 2 stays 2. NaN counts as not
  // set.
  if (std::isnan(s.epsa) || s.epsa < kEpsaIntegral) s.epsa = kEpsaIntegral;
  if (s.debug > 0) zanio::writefree(s.dout, {">>> New epsa is   :", s.epsa});
}

// Builds the first point to offer. One given entry is enough to use xbest as the start; otherwise
// each original variable takes the value of its range nearest to zero.
void zanprestart_(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  bool given = false;
  for (int j = 1; j <= p.norig; ++j)
    if (std::fabs(p.xbest(j) - kUnset) > 1e-4) given = true;
  p.inside = 0;
  if (given) {
    bool corrected = false;
    for (int j = 1; j <= p.norig; ++j) {
      double& v = p.xbest(j);
      // A missing entry becomes 0 before the clipping, so it can cost the point its inside mark:
      // with bounds 1 and 4 it is lifted to 1 and counts as corrected.
      if (std::fabs(v - kUnset) <= 1e-4) v = 0;
      if (v < p.lo(j)) v = p.lo(j), corrected = true;
      if (v > p.up(j)) v = p.up(j), corrected = true;
    }
    p.inside = corrected ? 0 : 1;
  } else {
    for (int j = 1; j <= p.norig; ++j) {
      const double l = p.lo(j), u = p.up(j);
      p.xbest(j) = l <= 0 && 0 <= u ? 0 : (std::fabs(l) <= std::fabs(u) ? l : u);
    }
  }
  // Variables beyond norig have no entry in xbest and start at 0. The comma puts the reset of
  // margn inside the loop as well.
  for (int j = 1; j <= p.n; ++j) s.xn(j) = j <= p.norig ? p.xbest(j) : 0, s.margn(j) = 0;
  p.code = p.inside != 0 ? -2 : -1;
}

void zannlppre_(int norig, Array1<double>& xlopres, Array1<double>& xuppres,
                Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                Array1<double>& vardual, Array1<double>& rowdual, double& zlbest,
                double& ubound, double& zub, int& nodeopt, int& outcome, int& infvar,
                int& status) {
  ZanSpace& s = zanspace;
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  if (s.debug > 9) dimensionDump(norig);
  if (s.kerberos != 1) s.watchdog = 0;
  outcome = 0;
  // The initialisers are matched by position, so their order must follow the fields of ZanPreRun.
  ZanPreRun p{d.n,     norig,   d.morig, d.mlin, xlopres, xuppres, xlo,    xup,    xbest,
              vardual, rowdual, zlbest,  ubound, zub,     nodeopt, outcome, infvar, status};
  zanprenlp_(p);
  // The known-point watch (kerberos 1) fired during preprocessing: the driver reports it and
  // starts no search.
  if (outcome != 1 && s.kerberos == 1 && s.watchdog > 1) outcome = -1;
  // A nonzero outcome means no search follows, so no bounds are reported missing. Otherwise the
  // test runs now if missbounds is 0, or, for a still negative missingbounds with the LP layer
  // open, with a last argument of 1.
  if (outcome != 0) {
    s.missingbounds = 0;
  } else if (s.missbounds == 0) {
    s.missingbounds = zannlpmissingbnds_(xlopres, xuppres, d.n, norig, s.summary, 0);
  } else if (s.missingbounds < 0 && s.lpinit != 0) {
    // The search tests the bounds when it first branches; until then the end-of-run
    // reports must not take an untested box as complete.
    s.missingbounds = zannlpmissingbnds_(xlopres, xuppres, d.n, norig, s.summary, 1);
  }
}
