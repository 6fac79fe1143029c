// Consistency rules of the options: values left to the problem, switches the problem or the
// LP solver cannot use, the choice of the local solver, and the corrections reported.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanoptiontable.h"
#include "newsolver/core/zanunits.h"

namespace {

ZanSpace& z() { return zanspace; }

void tell(std::string_view problem, std::string_view action) {
  zanio::writefree(zanio::kScreen, {problem});
  zanio::writefree(zanio::kScreen, {action});
}

// The options the rules deal with, one per line, for the debug trace.
constexpr std::string_view kTraced[] = {
    "compiis",  "maxtime",     "maxpretime", "numsol",     "firstfeas", "numbranch",
    "numstore", "pdo",         "pxdo",       "numprint",   "locres",    "prelpdo",
    "lpsol",    "nlpsol",      "numloc",     "dolocal",    "maxiphdives", "miprel",
    "crdo",     "ppdo",        "implsdo",    "lbttdo",     "deltaterm", "cvxmultiq"};

// Writes nothing unless debug is above 9; the lines go to unit dout, not to the screen.
void trace(std::string_view what) {
  if (z().debug <= 9) return;
  const int unit = z().dout;
  zanio::writefree(unit, {what, "zanoptionsadjust_"});
  for (std::string_view name : kTraced) {
    std::string label = ">>> " + std::string(name);
    label.resize(4 + 12, ' ');
    // The result of zanfindoption_ is dereferenced without a test, so a name added to kTraced must
    // also stand in the option table.
    zanio::writefree(unit, {label + "=", zangetoption_(*zanfindoption_(name))});
  }
}

// Largest k in 1..n whose mark is set, or 0.
int lastMarked(const Array1<int>& marks, int n) {
  // Array1 counts from 1, and the smaller of n and the array size keeps the scan inside marks when
  // the problem has more variables than marks.
  for (int k = std::min(n, marks.size()); k >= 1; --k)
    if (marks(k) != 0) return k;
  return 0;
}

// The order matters: a negative maxtime is first turned into 1e51, then maxpretime is compared
// with it. With the default maxpretime of -1 and maxtime of 500, maxpretime becomes 500.
void timeAndSolutionRules() {
  ZanSpace& s = z();
  if (s.compiis != 0 && s.numrlxnonly != 0) {
    tell("compiis must be zero when there are relaxation-only equations.",
         "Setting compiis to zero.");
    s.compiis = 0;
  }
  if (s.maxtime < -0.5) s.maxtime = 1e51;
  if (s.maxpretime < -0.5) {
    s.maxpretime = s.maxtime;
  } else if (s.maxpretime > s.maxtime) {
    tell("maxpretime must not exceed maxtime.", "Setting maxpretime to maxtime.");
    s.maxpretime = s.maxtime;
  }
  if (s.numsol == 0) {
    tell("numsol cannot be 0.", "Setting numsol to 1.");
    s.numsol = 1;
  }
  // Turns the 0/1 switch into a count, so numsol must be settled first: with numsol 3, a set
  // switch gives 3 and a clear one -1. The rule expects the switch form; run again, it would take
  // -1 for a set switch.
  s.firstfeas = s.firstfeas != 0 ? s.numsol : -1;
}

// The counts describe leading variables, so the highest mark decides: marks at 2 and 5 give 5.
// Without marks the count stays as it was. This has to come before branchingAndStoring, which
// checks the two counts against each other.
void reducedBranchingSet(int n) {
  ZanSpace& s = z();
  if (s.redbranch != 1 || n <= 0) return;
  if (int k = lastMarked(s.branchit, n); k > 0) s.numbranch = k;
  if (int k = lastMarked(s.storeit, n); k > 0) s.numstore = k;
}

// Settles numbranch first because a numstore of 0 copies it. With n = 10 and norig = 6, zeros in
// both give 6 and 6, while -1 in both gives 10 and 10. A numbranch of 8 with a numstore of 5 is
// the conflict.
[[nodiscard]] OptAdjustResult branchingAndStoring(int n, int norig) {
  ZanSpace& s = z();
  s.numleftopen = 0;
  s.numrightopen = 0;
  if (s.numbranch == 0) s.numbranch = norig;
  if (s.numbranch == -1 || s.numbranch > n) s.numbranch = n;
  if (s.numstore == -1) s.numstore = n;
  if (s.numstore == 0) s.numstore = s.numbranch;
  if (s.numstore > n) s.numstore = n;
  if (s.numbranch > s.numstore) {
    zanio::writefree(zanio::kScreen, {"numbranch, numstore =", s.numbranch, s.numstore});
    zanio::writefree(zanio::kScreen, {"change and rerun"});
    return OptAdjustResult::kConflict;
  }
  return OptAdjustResult::kAdjusted;
}

void probingRules(int n) {
  ZanSpace& s = z();
  // The value -2 leaves probing to this rule, which overwrites the related settings as a group.
  // pdo becomes 2, or n for a smaller problem, and still passes the limit by numbranch below.
  if (s.pdo == -2) {
    s.pfreq = 1;
    s.pauto = 1;
    s.pstart = 0;
    s.pdo = std::min(n, 2);
    s.pend = -1;
    s.pxdo = s.pdo;
    s.pbin = 0;
    // The single-precision constant is widened so that the value equals the table's default for
    // profra to the last bit.
    s.profra = static_cast<double>(0.67f);
    s.twoways = 1;
  }
  if (s.pdo == -1 || s.pdo > s.numbranch) s.pdo = s.numbranch;
  // Must follow the line for pdo, whose final value is the limit: with numbranch 6, a pdo of 9
  // becomes 6 and a pxdo of -1 then also 6.
  if (s.pxdo == -1 || s.pxdo > s.pdo) s.pxdo = s.pdo;
  if (s.pdo == 0) s.pmdo = 0;
  if (s.mdo == 0) s.rtmdo = false;
  // branchingAndStoring replaces -1 by n, so a count still negative here was given below -1; it is
  // passed on to both open counts.
  if (s.numbranch < 0) {
    s.numleftopen = s.numbranch;
    s.numrightopen = s.numbranch;
  }
}

void printAndLocalRules(int n, int norig) {
  ZanSpace& s = z();
  if (s.numprint == -1) s.numprint = norig;
  if (s.numprint == -2 || s.numprint > n) s.numprint = n;
  // Runs before localSearchRules replaces a numloc of -2, so that value counts as negative here
  // and clears locres too.
  if (s.numloc < 0 && s.locres != 0) {
    tell("locres must be zero when numloc is less than zero", "Setting locres to zero.");
    s.locres = 0;
  }
}

void lpSolverRules() {
  ZanSpace& s = z();
  if (s.nlpdolin == 0 && s.pxdo != 0) {
    tell("pxdo must be zero when nlpdolin is zero", "Setting pxdo to zero.");
    s.pxdo = 0;
  }
  if (s.nlpdolin != 0 && (s.lpsol == 0 || s.lpsol == 2 || s.lpsol == 4) && s.pxdo != 0) {
    tell("pxdo must be zero for this LP solver", "Setting pxdo to zero.");
    s.pxdo = 0;
  }
  if (s.lpsol == 0 && s.prelpdo != 0) {
    tell("No preprocessing LPs can be solved with this LP solver", "Setting prelpdo to zero.");
    s.prelpdo = 0;
  }
  if (s.ismilp != 0) s.mipnoutiter = 0;
}

void noMipCuts() {
  ZanSpace& s = z();
  s.implsdo = s.knapdo = s.clqdo = s.flowdo = s.gubcovdo = 0;
  s.mipcall = false;
  s.pscdo = false;
}

void integerRules() {
  ZanSpace& s = z();
  if (s.numint != 0) {
    // Keeps minint from falling below the integer tolerance: an absintfeastol of 0.1 raises the
    // default of about 0.01 to 0.1.
    s.minint = std::max(s.minint, s.absintfeastol);
    // A negative gap, such as the default -1, means that the general tolerance applies: epsa for
    // the absolute gap and epsr for the relative one.
    if (s.mipabsgap < 0) s.mipabsgap = s.epsa;
    if (s.miprelgap < 0) s.miprelgap = s.epsr;
    if (s.miprel == 0) noMipCuts();
  } else {
    s.citdo = false;
    s.miprel = 0;
    s.crdo = 0;
    noMipCuts();
  }
  if (s.numredelems == 0) s.crdo = 0;
  // Without integers all three switches end at 0 here. With integers a nonzero ppdo survives a
  // prelpdo of 0, and implsdo is cleared only when ppdo is 0.
  if (s.prelpdo == 0 || s.ppdo == 0) {
    s.ppcdo = 0;
    if (s.numint == 0) s.ppdo = s.implsdo = 0;
    else if (s.ppdo == 0) s.implsdo = 0;
  } else if (s.ppcdo == 0 && s.numint == 0) {
    s.ppdo = s.implsdo = 0;
  }
}

// Slot (1..5) of a solver code; the code must have one.
std::size_t slotIndex(int code) { return static_cast<std::size_t>(zans2i_(code) - 1); }

// Acts only while nlpsol is -1. A permission of 0 closes its slot, but a permission of 1 does not
// reopen a slot that localok already has at 0.
void chooseLocalSolver() {
  ZanSpace& s = z();
  if (s.nlpsol != -1) return;
  const std::pair<int, int> permissions[] = {{2, s.allowminos},    {4, s.allowsnopt},
                                             {6, s.allowexternal}, {9, s.allowipopt},
                                             {10, s.allowfiltersd}};
  for (auto [code, allowed] : permissions)
    if (allowed == 0) s.localok[slotIndex(code)] = 0;
  // Slots 1, 2 and 4 hold codes 4, 6 and 10, so the default periods 1, 1, 1, 1, 100 become 10, 50,
  // 1, 50, 100.
  if (s.numint > 0) {
    s.freqs[slotIndex(4)] = 10;
    s.freqs[slotIndex(6)] = 50;
    s.freqs[slotIndex(10)] = 50;
  }
  int smallest = 0, largest = 0;
  for (std::size_t slot = 0; slot < kLocalSolverOfSlot.size(); ++slot) {
    if (s.localok[slot] == 0) continue;
    const int code = kLocalSolverOfSlot[slot];
    if (smallest == 0 || code < smallest) smallest = code;
    if (code > largest) largest = code;
  }
  // Equal ends mean that exactly one code is open, and it becomes the solver. With codes 2 and 10
  // open, or none, nlpsol stays -1.
  if (smallest != 0 && smallest == largest) s.nlpsol = smallest;
}

void localSearchRules() {
  ZanSpace& s = z();
  // Needs the result of chooseLocalSolver: code 9 gets 5 and 2 searches, any other value, also an
  // undecided -1, gets 20 and 4.
  if (s.numloc == -2) {
    const bool ipopt = s.nlpsol == 9;
    s.numloc = ipopt ? 5 : 20;
    s.manyprelocal = ipopt ? 2 : 4;
  } else {
    s.manyprelocal = s.numloc;
    if (s.numloc == 0 && s.dolocal == 0) s.iscvxdo = 0;
  }
  // Up to 10 integer variables the limit is simply their number; with 11 the default of 7 stays
  // unless almcall is 1.
  if (s.almcall == 1 || s.maxiphdives == -1 || s.numint <= 10) s.maxiphdives = s.numint;
}

void tighteningAndCutRules() {
  ZanSpace& s = z();
  if (s.lbttdo == 0) {
    s.intromultdo = s.agglbttdo = s.gclbttdo = s.lclbttdo = 0;
  } else if (s.mlinagg == 0 || s.mlinplusagg == 0) {
    s.agglbttdo = s.intromultdo = 0;
  }
  // Relies on maxtime and compiis as timeAndSolutionRules left them: a deltat of 600 under a
  // maxtime of 500 switches deltaterm off.
  if (s.deltat >= s.maxtime || s.compiis != 0) s.deltaterm = 0;
  if (!s.newcvxcuts) {
    s.cvxmultiq = s.cvxequad = s.cvxstatq = s.cvxmultiqcut = 0;
  } else if (s.cvxmultiq == 0) {
    s.cvxequad = s.cvxstatq = s.cvxmultiqcut = 0;
  }
}

}  // namespace

// The groups build on each other: counts are settled before probing is limited by them, and the
// solver is chosen before the search numbers. On a conflict the later groups do not run, so the
// options are then only partly adjusted.
OptAdjustResult zanoptionsadjust_(int n, int norig) {
  trace(">>> entered ");
  timeAndSolutionRules();
  reducedBranchingSet(n);
  zannlpoptions_();
  if (branchingAndStoring(n, norig) == OptAdjustResult::kConflict) {
    trace(">>> exiting ");
    return OptAdjustResult::kConflict;
  }
  probingRules(n);
  printAndLocalRules(n, norig);
  lpSolverRules();
  integerRules();
  chooseLocalSolver();
  localSearchRules();
  tighteningAndCutRules();
  trace(">>> exiting ");
  return OptAdjustResult::kAdjusted;
}
