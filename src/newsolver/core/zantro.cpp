// The solver entry: one solve from the stored problem to the results in the user's sense.
#include <algorithm>
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmipclq.h"
#include "newsolver/mip/zanmipflow.h"
#include "newsolver/mip/zanmipgubcov.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipstruct.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/env/zanenvstruct.h"
#include "newsolver/relax/mult/zanmultstruct.h"

namespace {

constexpr double kStopSentinel = -9999.0;

// The caller's arrays for the length of the run (element k at p[k - 1]).
struct RunArrays {
  Array1<double> xlo, xup, xbest, vardual, rowdual;
  int infvar = 0;    // first variable whose range became empty
  int outcome = 0;   // presolve: 1 settled, -1 kerberos, 0 otherwise
  int nbin = 0, ndisc = 0, ncont = 0;
  int maxsub = 0, leftopenspace = 0, rightopenspace = 0, boundsspace = 0;
};

void copyIn(Array1<double>& a, const double* p, int count) {
  if (zanmem::zanchksizereal(a, std::max(count, 1)) != 0) return;
  for (int k = 1; k <= count && p != nullptr; ++k) a(k) = p[k - 1];
}

void copyOut(const Array1<double>& a, double* p, int count) {
  for (int k = 1; k <= count && k <= a.size() && p != nullptr; ++k) p[k - 1] = a(k);
}

// The solve in progress, for the interrupt and crash paths: its best point and that point's
// objective value (minimisation form, without the objective constant).
struct Running {
  const Array1<double>* xbest = nullptr;
  const double* ubound = nullptr;
};
Running running;

// Keeps the solve registered while it runs; every way out of zantro_ forgets it.
struct RunningGuard {
  RunningGuard(const Array1<double>& xbest, const double& ubound) {
    zanrunningincumbent_(&xbest, &ubound);
  }
  ~RunningGuard() { zanrunningincumbent_(nullptr, nullptr); }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;
};

bool loaded(const RunArrays& r) {
  return r.xlo.size() > 0 && r.xup.size() > 0 && r.xbest.size() > 0 && r.vardual.size() > 0 &&
         r.rowdual.size() > 0;
}

// Writes the same text on the screen, in the summary and results files and on the debug unit.
void announce(const char* text) {
  const ZanSpace& s = zanspace;
  if (s.prlevel > 0) zanio::writefree(zanio::kScreen, {text});
  const std::string marked = std::string(">>> ") + text;
  if (s.summary > 0) zanio::writefree(zanio::kSummary, {marked});
  if (s.results > 0) zanio::writefree(zanio::kResults, {marked});
  if (s.debug > 9) zanio::writefree(s.dout, {marked});
}

void pointTable(const Array1<double>& lo, const Array1<double>& x, const Array1<double>& up,
                int n) {
  const ZanSpace& s = zanspace;
  zanio::write(s.dout, "(' >>>', t9, 'i', t20, a, t36, a, t52, a, t68, a)",
               {"xlo", "xbest", "xup"});
  for (int i = 1; i <= n; ++i)
    zanio::write(s.dout, "(' >>>', i5, 4(1x, g18.12))", {i, lo(i), x(i), up(i)});
}

// The local solvers on offer and the LP back end (CPLEX when asked and loadable, else Clp).
void chooseBackEnds() {
  ZanSpace& s = zanspace;
  s.localok[static_cast<std::size_t>(zans2i_(6) - 1)] = 0;
  s.localok[static_cast<std::size_t>(zans2i_(9) - 1)] = 1;
  s.localok[static_cast<std::size_t>(zans2i_(10) - 1)] = 1;
  if (s.lpsol != 3) return;
  int loadstatus = 1;
  zancplexloaddll_(loadstatus);
  if (loadstatus == 0) return;
  zanio::writefree(zanio::kScreen, {"Unable to find/open CPLEX."});
  zanio::writefree(zanio::kScreen, {"Changing option LPSol to 8 (CLP) and continuing."});
  s.lpsol = 8;
}

// The node-storage and branching flags cleared beyond numstore and numbranch, and the start
// bounds: no lower bound, the incumbent limit at the cutoff plus its tolerances.
void setIncumbentBound(int n, double& ubound) {
  ZanSpace& s = zanspace;
  for (int i = std::max(s.numstore, 0) + 1; i <= n && i <= s.storeit.size(); ++i)
    s.storeit(i) = 0;
  for (int i = std::max(s.numbranch, 0) + 1; i <= n; ++i) {
    if (i <= s.branchit.size()) s.branchit(i) = 0;
    if (i <= s.branchit2.size()) s.branchit2(i) = 0;
  }
  s.zlbest = -s.infinity;
  ubound = s.infinity;
  s.zub = s.infinity;
  const double second = s.epsr * std::fabs(s.cutoff + s.objadd);
  const double k = std::isnan(s.epsa) ? second : std::max(s.epsa, second);
  const double bound = s.cutoff + k + s.contol;
  if (bound < s.infinity) s.zub = bound;
}

// The presolved bounds, and the copies of the bounds and row sides that the infeasibility
// analysis starts from.
void keepBounds(const RunArrays& r, int n) {
  ZanSpace& s = zanspace;
  if (zanmem::zanchksizereal(s.xlopres, n) != 0 || zanmem::zanchksizereal(s.xuppres, n) != 0)
    return;
  for (int i = 1; i <= n; ++i) s.xlopres(i) = r.xlo(i), s.xuppres(i) = r.xup(i);
  if (s.compiis == 0) return;
  if (zanmem::zanchksizereal(s.xloorig, s.norig) != 0 ||
      zanmem::zanchksizereal(s.xuporig, s.norig) != 0 ||
      zanmem::zanchksizereal(s.lrorig, s.morig) != 0 ||
      zanmem::zanchksizereal(s.urorig, s.morig) != 0)
    return;
  for (int i = 1; i <= s.norig; ++i) s.xloorig(i) = r.xlo(i), s.xuporig(i) = r.xup(i);
  for (int i = 1; i <= s.morig && i <= s.lr.size(); ++i) s.lrorig(i) = s.lr(i), s.urorig(i) = s.ur(i);
}

void clearWork(Array1<double>& a) {
  for (int i = a.lo(); i < a.lo() + a.size(); ++i) a(i) = 0;
}

// The presolve within its time budget and the stops after it (stop sentinel, heuristic rule,
// solved or stopped by the debug watch, time or iteration limit). Returns true when the run
// goes on to the search.
bool presolve(RunArrays& r, int n, double& ubound, int& status, double& boxtol) {
  ZanSpace& s = zanspace;
  boxtol = s.boxtol;
  s.boxtol = std::isnan(s.boxtol) ? 1e-8 : std::min(s.boxtol, 1e-8);
  s.itera = -1;
  const double maxtime = s.maxtime;
  const double budget = s.parsertime + s.maxpretime;
  if (budget < s.maxtime || std::isnan(s.maxtime)) s.maxtime = budget;
  zanmodpres_(s.xlopres, s.xuppres, r.xlo, r.xup, r.xbest, r.vardual, r.rowdual, s.zlbest,
              ubound, s.zub, n, s.norig, s.numint, s.nodeopt, s.debug, s.dout, r.outcome,
              r.infvar, status);
  zaninterruptpoll();
  if (std::fabs(kStopSentinel - s.maxtime) <= 1) return status = 9, false;
  if (s.deltaterm == 2) return status = 12, false;
  s.maxtime = maxtime;
  zangettimes_(-1);
  if (zaninf_(s.xlopres, s.xuppres, n) != 0) {
    r.outcome = 1;
    s.missingbounds = 0;
    s.zlbest = s.zub;
  }
  if (r.outcome == 1) {
    announce("Problem solved during preprocessing");
    status = 1;
    if (!(s.compiis != 0 && s.nodeopt < -2)) return false;
  } else if (r.outcome == -1) {
    announce("Search terminated by kerberos during preprocessing");
    return status = 8, false;
  }
  if (zantimeleft_() <= 0) return status = 4, false;
  if (s.maxiter == 0) return status = 3, false;
  return true;
}

// The variable classification, the node store and the search.
void search(RunArrays& r, int n, double& ubound, int& status, double boxtol) {
  ZanSpace& s = zanspace;
  const bool original = s.compiis != 0 && s.nodeopt < -2 && s.xloorig.size() >= n;
  zanclassifyvars_(status, original ? s.xloorig : s.xlopres, original ? s.xuporig : s.xuppres,
                   n, s.numint, s.numstore, r.nbin, r.ndisc, r.ncont);
  if (status == 7) return;
  zannlpbasis_(s.baskp, s.baslen);
  zansettree_(n, r.maxsub, status, r.leftopenspace, r.rightopenspace, r.boundsspace, r.nbin,
              r.ndisc, r.ncont);
  if (status == 7) return;
  s.boxtol = boxtol;
  clearWork(s.xlevel), clearWork(s.ylevel), clearWork(s.ylevelprime), clearWork(s.violas);
  if (r.outcome == 1 || (s.compiis != 0 && s.iisorig == 0 && s.nodeopt == -3)) {
    // The analysis of the tail runs only for statuses 1 and 9: a skipped search leaves 9.
    if (status < 1) status = 9;
    return;
  }
  status = 9;
  zanmain_(r.xlo, r.xup, n, s.morig, r.leftopenspace, r.rightopenspace, r.boundsspace,
           r.maxsub, r.nbin, r.ndisc, r.ncont, ubound, r.xbest, r.vardual, r.rowdual, status,
           r.infvar);
}

// The common tail of every run: the footer's family counts, the final gaps, the infeasibility
// analysis when asked, the termination report, and the solution and dual files.
void reports(RunArrays& r, int n, double& ubound, int& status) {
  ZanSpace& s = zanspace;
  // The footer's convexity line: the rows and time the convex relaxation kept in its record.
  s.cvxcuts = zancvxstruct::cvx.ncuts;
  s.cvxtime = zancvxstruct::cvx.timetotal;
  // The bilinear line: the static, initial and cut rows the family filed, and its time.
  s.bilcuts = zanbilstruct::zanbilrowcount();
  // The envelope line: the cuts the family filed, and its time with the assembly.
  s.envcuts = zanenvstruct::env.ncuts;
  s.envtime = zanenvstruct::env.time;
  s.biltime = zanbilstruct::bil.time;
  // The multilinear line: the facet cuts of the family's rounds, and its time.
  s.multcuts = zanmultstruct::mult.ncuts;
  s.multtime = zanmultstruct::mult.time;
  // The integrality line: the cuts the MIP layer's separators added, its assembly and rounds.
  s.nclqcutsgen = zanmipclqstruct.nclqcutsgen;
  s.nimplcutsgen = zanmipimplstruct.nimplcutsgen;
  s.nknapcutsgen = zanmipknapstruct.nknapcutsgen;
  s.ngubcovcutsgen = zanmipgubcovstruct.ngubcovcutsgen;
  s.nflowcutsgen = zanmipflowstruct.nflowcutsgen;
  s.timeassemble = zanmipstruct.timeassemble;
  s.timesep = zanmipstruct.timesep;
  if (s.gotraybest == 0)
    zanwritefinalgaps_(s.zlbest, s.zub, s.zubreduce, status, s.itera, s.nodeopt,
                       s.numsolfound);
  if ((status == 1 || status == 9) && s.compiis != 0 && s.nodeopt == -3) {
    const double t = zanstarttime_(s.iistime);
    zanmainargs args{r.leftopenspace, r.rightopenspace, r.boundsspace, r.maxsub, r.nbin,
                     r.ndisc, r.ncont, r.xbest, r.vardual, r.rowdual};
    zaniis_(r.xlo, r.xup, n, s.morig, args, status, r.infvar);
    s.iistime = zanendtime_(t);
  }
  if (status < 1 || status > 12) status = 9;  // the message table has no other entry
  zantermination_(r.xlo, r.xup, s.xlopres, s.xuppres, s.xlevel, r.xbest, s.zlbest, ubound,
                  s.zub, s.zubreduce, status, s.itera, s.nodeopt, n, r.infvar, r.vardual,
                  r.rowdual, s.violas, s.morig, s.numsolfound, s.solutions, s.solheap,
                  s.solindex);
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zanmain and zantro"});
  if (s.debug > 0) zanio::close(s.dout);
  if (s.nodeopt >= -2)
    zanwritesolutions_(s.norig, s.numprint, s.maximize, s.numsol, r.xbest, ubound, s.objadd);
  if (s.results > 0) {
    if (s.nodeopt >= -2)
      zanwritedual_(r.vardual, r.rowdual, s.norig, s.numprintdual, s.morig, zanio::kResults,
                    s.gotdualbest, s.maximize, s.nodeopt);
    zanio::close(zanio::kResults);
  }
  if (s.lpinit != 0) zanlpexit_();
}

// The end of the tail: the results in the user's sense (objadd added, signs turned for a
// maximisation) and the ray.
void userSense(RunArrays& r, double& lbound, double& ubound, int& rayflag, double* rayvertex,
               double* raydir) {
  ZanSpace& s = zanspace;
  s.zlbest += s.objadd;
  ubound += s.objadd;
  if (s.maximize == 1) {
    s.zlbest = -s.zlbest;
    ubound = -ubound;
    if (s.numsolfound > 0) {
      for (int i = 1; i <= s.norig && i <= r.vardual.size(); ++i) r.vardual(i) = -r.vardual(i);
      for (int i = 1; i <= s.morig && i <= r.rowdual.size(); ++i) r.rowdual(i) = -r.rowdual(i);
    }
  }
  if (s.gotraybest != 0) {
    rayflag = 1;
    copyOut(s.vertex, rayvertex, s.norig);
    copyOut(s.direction, raydir, s.norig);
  }
  lbound = s.zlbest;
}

}  // namespace

void zanrunningincumbent_(const Array1<double>* xbest, const double* ubound) {
  running = xbest != nullptr && ubound != nullptr ? Running{xbest, ubound} : Running{};
}

int zanincumbentvalue_(double& z) {
  const ZanSpace& s = zanspace;
  if (running.xbest == nullptr || s.iiscall != 0) return 0;
  // The value of the best point is set only together with the point, and stays at infinity
  // until then; the incumbent bound zub is no such mark: a cutoff or the upper-bounding LP
  // lowers it while no point is known.
  const double f = *running.ubound;
  if (!(f < s.infinity)) return 0;
  z = f + s.objadd;
  if (s.maximize == 1) z = -z;
  return 1;
}

int zanincumbent_(double* x, int n, double& z) {
  if (x == nullptr) return 0;
  double value = 0;
  if (zanincumbentvalue_(value) == 0) return 0;
  const Array1<double>& xbest = *running.xbest;
  for (int k = 1; k <= n && k <= xbest.size(); ++k) x[k - 1] = xbest(k);
  z = value;
  return 1;
}

void zanmodpres_(Array1<double>& xlopres, Array1<double>& xuppres, Array1<double>& xlo,
                 Array1<double>& xup, Array1<double>& xbest, Array1<double>& vardual,
                 Array1<double>& rowdual, double& zlbest, double& ubound, double& zub, int n,
                 int norig, int /*numint*/, int& nodeopt, int debug, int dout, int& outcome,
                 int& infvar, int& status) {
  if (debug > 9) zanio::writefree(dout, {">>> Entered zanmodpres"});
  zannlppre_(norig, xlopres, xuppres, xlo, xup, xbest, vardual, rowdual, zlbest, ubound, zub,
             nodeopt, outcome, infvar, status);
  if (debug > 9) zanio::writefree(dout, {">>> Exiting zanmodpres with"});
  if (debug >= 20) pointTable(xlopres, xbest, xuppres, n);
}

double zantro_(double* xlo, double* xup, int& n, int& status, double& lbound, double& ubound,
               double* xbest, double* vardual, double* rowdual, int& rayflag,
               double* rayvertex, double* raydir, double& cpu) {
  ZanSpace& s = zanspace;
  zanresetsignalhandler_();
  RunArrays r;
  s.itera = -2;
  ubound = s.infinity;
  rayflag = 0;
  if (status < 0) {
    s.parsertime = zantime_() - s.starttime;
  } else {
    s.starttime = zantime_();
    s.parsertime = 0;
  }
  s.alivetime = s.asuccesstime = zanstarttime_(0);
  copyIn(r.xlo, xlo, n), copyIn(r.xup, xup, n), copyIn(r.xbest, xbest, n);
  copyIn(r.vardual, vardual, s.norig), copyIn(r.rowdual, rowdual, s.morig);
  if (!loaded(r)) status = 7;
  RunningGuard guard(r.xbest, ubound);
  bool run = status != 7;
  if (run) {
    s.usednlpinuser2 = 0;
    zanoptions_(s.optionsfile.view());
    if (s.parsertime >= s.maxtime && s.maxtime >= 0) status = 4, run = false;
  }
  if (run) {
    chooseBackEnds();
    if (zanoptionsadjust_(n, s.norig) == OptAdjustResult::kConflict) {
      zanfreemem_();
      status = kZanOptionConflict;
      s.cputime = zantime_() - s.starttime;
      return cpu = s.cputime;
    }
    setIncumbentBound(n, ubound);
    if (s.debug > 19) {
      zanio::writefree(s.dout, {">>> starting point in zantro"});
      pointTable(r.xlo, r.xbest, r.xup, n);
    }
    zanfiles_(n);
    zaninterruptpoll();   // an interrupt during the problem build ends here, with the files
    keepBounds(r, n);
    double boxtol = s.boxtol;
    if (presolve(r, n, ubound, status, boxtol)) search(r, n, ubound, status, boxtol);
  }
  if (loaded(r)) {
    reports(r, n, ubound, status);
    zanrunningincumbent_(nullptr, nullptr);   // from here on the values are the caller's
    userSense(r, lbound, ubound, rayflag, rayvertex, raydir);
    copyOut(r.xbest, xbest, n);
    copyOut(r.vardual, vardual, s.norig);
    copyOut(r.rowdual, rowdual, s.morig);
  }
  zanfreemem_();
  s.cputime = zantime_() - s.starttime;
  return cpu = s.cputime;
}
