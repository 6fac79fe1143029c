// Soundness of the whole relaxation on random small models whose feasible points and optimum
// are known by enumeration. Each model runs without local searches, once with every relaxation
// family and once with each family alone. The node observer checks every pass inside the
// search: a node whose box holds a feasible point keeps a bound no higher than the point's
// value and is not declared infeasible, unless it works under an incumbent limit that rules
// the point out; the root box holds every feasible point; a node that holds an optimal point
// hands it on to its next pass or to a child. The run must end at the optimum.
//
// The long form (bench/bench_relaxprop.py) sets RELAXPROP_SEEDS=first:count and optionally
// RELAXPROP_TIME (seconds), RELAXPROP_MODEL (a term family) and RELAXPROP_OUT (a directory
// that receives every failing model as a model file).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/fe_harness.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zannodecheck.h"
#include "relaxprop_models.h"

namespace {

namespace fs = std::filesystem;
using relaxprop::Model;
using relaxprop::Point;

constexpr double kHuge = 1e50;

// Bounds and values agree to this relative tolerance; boxes hold a point to it.
double tolerance(double v) { return 1e-6 * std::max(1.0, std::fabs(v)); }

// ---- the check inside the search ------------------------------------------------------------

// One feasible point in the search's variables and its value in the search's form.
struct SearchPoint {
  Array1<double> y;
  double v = 0;
  bool optimal = false;
};

// Whether one pass held an optimal point, and whether its bound let the point go.
struct HandOn {
  int nodeid, parentid, nodepass;
  std::vector<char> held;   // per optimal point: the box holds it
  std::vector<char> kept;   // ... and no limit, no bound and no infeasibility dropped it
  std::vector<char> licence;  // the pass's limit rules the point out
};

struct Check {
  const Model* model = nullptr;
  std::vector<Point> points;  // model variables
  bool mapped = false;
  std::vector<SearchPoint> search;
  std::vector<HandOn> passes;
  int checked = 0;
  long faults = 0;
  std::vector<std::string> messages;
  // The search's result.
  bool searched = false;
  double ubound = kHuge, lowerbound = -kHuge, optimum = 0;

  void fault(const std::string& m) {
    faults += 1;
    if (messages.size() < 8) messages.push_back(m);
  }
};

Check* checking = nullptr;

bool holds(const ZanNodeBound& b, const Array1<double>& y) {
  for (int i = 1; i <= b.n; ++i)
    if (y(i) < b.ylo(i) - tolerance(b.ylo(i)) || y(i) > b.yup(i) + tolerance(b.yup(i)))
      return false;
  return true;
}

// The optimum in the search's form: minimisation, without the objective's constant.
double searchOptimum(const Check& c) {
  const double sign = c.model->maximize ? -1 : 1;
  double best = kHuge;
  for (const Point& p : c.points) best = std::min(best, sign * p.f);
  return best - zanspace.objadd;
}

// The enumerated points in the search's variables: the original columns by name, the
// auxiliaries from their definitions.
void mapPoints(Check& c, const ZanNodeBound& b) {
  c.mapped = true;
  const ZanSpace& s = zanspace;
  const double sign = c.model->maximize ? -1 : 1;
  std::vector<int> column;
  for (const relaxprop::Variable& v : c.model->vars) {
    const zancolumn* col = get_col(v.name.c_str());
    column.push_back(col != nullptr ? col->index : 0);
    if (col == nullptr || col->index < 1 || col->index > s.norig)
      c.fault("variable " + v.name + " has no column of the search");
  }
  if (c.faults > 0) return;
  double best = kHuge;
  for (const Point& p : c.points) best = std::min(best, sign * p.f);
  // Every optimal point, and a spread of the others.
  const std::size_t stride = std::max<std::size_t>(1, c.points.size() / 400);
  for (std::size_t k = 0; k < c.points.size(); ++k) {
    const Point& p = c.points[k];
    const bool optimal = sign * p.f <= best + tolerance(best);
    if (!optimal && k % stride != 0) continue;
    SearchPoint q{b.ylo, sign * p.f - s.objadd, optimal};
    for (int i = 1; i <= b.n; ++i) q.y(i) = 0;
    for (std::size_t j = 0; j < column.size(); ++j) q.y(column[j]) = p.x[j];
    zanconintro_(q.y, b.n);
    c.search.push_back(std::move(q));
  }
  c.optimum = searchOptimum(c);
}

std::string describe(const ZanNodeBound& b, const char* what, double v) {
  std::ostringstream o;
  o.precision(12);
  o << "node " << b.nodeid << " pass " << b.nodepass << ": " << what << " (status "
    << b.lbstatus << ", relaxation " << b.zlbrelax << ", inherited " << b.zlbnode
    << ", limit " << b.cutoff << ", point value " << v << ")";
  return o.str();
}

void observe(const ZanNodeBound& b) {
  Check& c = *checking;
  if (!c.mapped) mapPoints(c, b);
  HandOn h{b.nodeid, b.parentid, b.nodepass, {}, {}, {}};
  // A failed relaxation leaves the inherited bound.
  const double kept = b.lbstatus <= 0 ? std::max(b.zlbnode, b.zlbrelax) : b.zlbnode;
  for (const SearchPoint& p : c.search) {
    const double tol = tolerance(p.v);
    const bool licence = b.cutoff <= p.v + tol;
    const bool in = holds(b, p.y);
    bool keeps = false;
    if (in && !licence) {
      c.checked += 1;
      if (b.lbstatus == 1) {
        c.fault(describe(b, "declared infeasible", p.v));
      } else if (kept > p.v + tol) {
        c.fault(describe(b, "bound above a feasible point", p.v));
      } else {
        keeps = true;
      }
    }
    if (!in && !licence && b.nodeid == 1 && b.nodepass == 1)
      c.fault(describe(b, "root box without a feasible point", p.v));
    if (p.optimal) h.held.push_back(in), h.kept.push_back(keeps), h.licence.push_back(licence);
  }
  c.passes.push_back(std::move(h));
}

// A pass that kept an optimal point hands it on: the node's next pass, or one of its children,
// holds it again unless that pass works under a limit that rules it out.
void checkHandOn(Check& c) {
  const std::vector<HandOn>& ps = c.passes;
  for (std::size_t k = 0; k < ps.size(); ++k) {
    for (std::size_t i = 0; i < ps[k].kept.size(); ++i) {
      if (!ps[k].kept[i]) continue;
      const auto keeps = [&](const HandOn& q) { return q.held[i] || q.licence[i]; };
      if (k + 1 < ps.size() && ps[k + 1].nodeid == ps[k].nodeid) {
        if (!keeps(ps[k + 1]))
          c.fault("node " + std::to_string(ps[k].nodeid) + ": next pass without an optimal point");
        continue;
      }
      int children = 0, keeping = 0;
      for (std::size_t j = k + 1; j < ps.size(); ++j) {
        if (ps[j].parentid != ps[k].nodeid || ps[j].nodepass != 1) continue;
        children += 1;
        keeping += keeps(ps[j]) ? 1 : 0;
      }
      if (children >= 2 && keeping == 0)
        c.fault("node " + std::to_string(ps[k].nodeid) + ": no child holds an optimal point");
    }
  }
}

}  // namespace

// The search entry, wrapped: the real search runs, then its result is kept.
extern "C" void ZAN_REAL_MAIN(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                              int leftopenspace, int rightopenspace, int boundsspace,
                              int maxsub, int nbin, int ndisc, int ncont, double& ubound,
                              Array1<double>& xbest, Array1<double>& vardual,
                              Array1<double>& rowdual, int& status, int& infvar);

extern "C" void ZAN_WRAP_MAIN(Array1<double>& xlo, Array1<double>& xup, int n, int morig,
                              int leftopenspace, int rightopenspace, int boundsspace,
                              int maxsub, int nbin, int ndisc, int ncont, double& ubound,
                              Array1<double>& xbest, Array1<double>& vardual,
                              Array1<double>& rowdual, int& status, int& infvar) {
  ZAN_REAL_MAIN(xlo, xup, n, morig, leftopenspace, rightopenspace, boundsspace, maxsub, nbin,
                ndisc, ncont, ubound, xbest, vardual, rowdual, status, infvar);
  if (checking == nullptr) return;
  checking->searched = true;
  checking->optimum = searchOptimum(*checking);  // the search may end before any pass
  checking->ubound = ubound;
  checking->lowerbound = zanspace.validlb;
}

namespace {

// ---- one run --------------------------------------------------------------------------------

struct Outcome {
  int exitstatus = -1;
  bool normal = false, searched = false;
  double ubound = kHuge, lowerbound = -kHuge, optimum = 0;
  int checked = 0;
  long faults = 0;
  std::vector<std::string> messages;
  // The time file's record: the final bounds in the model's sense and the model status.
  double printlb = 0, printub = 0;
  int zanstatus = 0, modelstatus = 0;
  bool complete = false;
};

// Reads the bounds and the model status from the time file's record.
void readTimeFile(const fs::path& file, Outcome& o) {
  std::ifstream f(file);
  std::string name;
  int morig = 0, norig = 0, mref = 0, n = 0;
  f >> name >> morig >> norig >> mref >> n >> o.printlb >> o.printub >> o.zanstatus >>
      o.modelstatus;
  if (!f) o.modelstatus = -1;
}

void writeOutcome(const fs::path& file, const Outcome& o) {
  std::ofstream f(file);
  f.precision(17);
  f << o.exitstatus << ' ' << o.normal << ' ' << o.searched << ' ' << o.ubound << ' '
    << o.lowerbound << ' ' << o.optimum << ' ' << o.checked << ' ' << o.faults << ' '
    << o.printlb << ' ' << o.printub << ' ' << o.zanstatus << ' ' << o.modelstatus << ' '
    << o.messages.size()
    << '\n';
  for (const std::string& m : o.messages) f << m << '\n';
}

Outcome readOutcome(const fs::path& file) {
  std::ifstream f(file);
  Outcome o;
  std::size_t count = 0;
  f >> o.exitstatus >> o.normal >> o.searched >> o.ubound >> o.lowerbound >> o.optimum >>
      o.checked >> o.faults >> o.printlb >> o.printub >> o.zanstatus >> o.modelstatus >> count;
  std::string line;
  std::getline(f, line);
  for (std::size_t k = 0; k < count && std::getline(f, line); ++k) o.messages.push_back(line);
  o.complete = static_cast<bool>(f) || f.eof();
  o.complete = o.complete && o.exitstatus != -1;
  return o;
}

// Runs the model in a child process (the search keeps state between runs of one process).
Outcome run(const Model& m, const std::vector<Point>& points, const std::string& options) {
  const fs::path file = fs::path(fetest::enter_scratch_directory()) / "outcome.txt";
  const std::string text = m.text("summary: 0; results: 0; " + options);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    Check c;
    c.model = &m;
    c.points = points;
    checking = &c;
    zannodeobserver = observe;
    const fetest::RunResult r = fetest::run_model(text);
    zannodeobserver = nullptr;
    checkHandOn(c);
    Outcome o;
    o.exitstatus = r.status;
    o.normal = r.out.find("*** Normal completion ***") != std::string::npos;
    o.searched = c.searched;
    o.ubound = c.ubound, o.lowerbound = c.lowerbound, o.optimum = c.optimum;
    o.checked = c.checked, o.faults = c.faults, o.messages = c.messages;
    readTimeFile("tim.lst", o);
    writeOutcome(file, o);
    _exit(0);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  Outcome o = readOutcome(file);
  if (!(WIFEXITED(ws) && WEXITSTATUS(ws) == 0)) o.complete = false;
  return o;
}

// ---- the option sets --------------------------------------------------------------------------

constexpr char kNoLocalSearch[] = "numloc: 0; dolocal: 0; maxtime: 20; maxiter: 5000; ";

struct OptionSet {
  const char* name;
  const char* options;
};

const OptionSet kOptionSets[] = {
    {"all", ""},
    {"convex", "multrel: 0; ldenv: 0; bilrel: 0; miprel: 0;"},
    {"multilinear", "cvxrel: 0; ldenv: 0; bilrel: 0; miprel: 0;"},
    {"envelope", "cvxrel: 0; multrel: 0; bilrel: 0; miprel: 0;"},
    {"bilinear", "cvxrel: 0; multrel: 0; ldenv: 0; miprel: 0;"},
    {"mip", "cvxrel: 0; multrel: 0; ldenv: 0; bilrel: 0;"},
};

std::string valueText(const char* what, double v, const char* than, double w) {
  std::ostringstream s;
  s.precision(12);
  s << what << " " << v << " " << than << " " << w;
  return s.str();
}

// A run that stops on its iteration or time limit proves nothing; with one family alone the
// relaxation may leave a term without rows, so that the search cannot close its gap.
bool limited(const Outcome& o) { return o.zanstatus == 3 || o.zanstatus == 4; }

// Everything wrong with one run, empty when it is sound and ends at the optimum (best, in the
// model's sense). A model with missing bounds may end without a proof (model status 4).
std::vector<std::string> judgeRun(const Outcome& o, double best, bool maximize,
                                  bool missingbounds) {
  std::vector<std::string> wrong = o.messages;
  if (o.faults > static_cast<long>(o.messages.size()))
    wrong.push_back(std::to_string(o.faults - static_cast<long>(o.messages.size())) +
                    " more faults");
  if (!o.complete) wrong.push_back("the run did not come back");
  if (o.exitstatus != 0) wrong.push_back("exit status " + std::to_string(o.exitstatus));
  // Without local searches the run may stop away from the optimum within the relative gap;
  // a point better than the optimum beyond the tolerances is not feasible.
  const double gap = 1e-6 + 1e-4 * std::max(1.0, std::fabs(best));
  const double value = maximize ? o.printlb : o.printub;
  const double bound = maximize ? o.printub : o.printlb;
  if ((maximize ? -1 : 1) * (best - value) > 1e-5 + tolerance(best))
    wrong.push_back(valueText("time file: best value", value, "better than the optimum", best));
  if (maximize ? bound < best - tolerance(best) : bound > best + tolerance(best))
    wrong.push_back(valueText("time file: bound", bound, "beyond the optimum", best));
  if (o.searched && o.lowerbound > o.optimum + tolerance(o.optimum))
    wrong.push_back(valueText("the search's lower bound", o.lowerbound, "above the optimum",
                              o.optimum));
  if (limited(o)) return wrong;
  if (!o.normal) wrong.push_back("no normal completion");
  if (o.modelstatus != 1 && !(missingbounds && o.modelstatus == 4))
    wrong.push_back("time file: model status " + std::to_string(o.modelstatus));
  if (!(std::fabs(value - best) <= gap))
    wrong.push_back(valueText("time file: best value", value, "against the optimum", best));
  if (o.searched && !(std::fabs(o.ubound - o.optimum) <= gap))
    wrong.push_back(valueText("the search ends at", o.ubound, "against the optimum", o.optimum));
  return wrong;
}

struct Tally {
  int runs = 0, checked = 0, searched = 0, limited = 0;
  std::vector<std::string> failures;  // one line per failing run, the model file after it
};

// Runs the model with every option set and adds what went wrong to the tally.
// allonly: the run with every family only (for a model whose single families stop short of a
// proof for reasons of their own, while its fault shows with all of them).
void runAll(const Model& m, const std::string& label, Tally& t, const fs::path& out = {},
            bool allonly = false) {
  const std::vector<Point> points = m.feasiblePoints();
  double best = m.maximize ? -kHuge : kHuge;
  for (const Point& p : points) best = m.maximize ? std::max(best, p.f) : std::min(best, p.f);
  const bool missing = std::any_of(m.vars.begin(), m.vars.end(), [](const auto& v) {
    return v.kind != relaxprop::VarKind::kBinary && !(v.haslo && v.hasup);
  });
  for (const OptionSet& s : kOptionSets) {
    if (allonly && &s != &kOptionSets[0]) break;
    const std::string options = std::string(kNoLocalSearch) + s.options;
    const Outcome o = run(m, points, options);
    t.runs += 1;
    t.checked += o.checked;
    t.searched += o.searched ? 1 : 0;
    t.limited += limited(o) ? 1 : 0;
    const std::vector<std::string> wrong = judgeRun(o, best, m.maximize, missing);
    if (wrong.empty()) continue;
    std::string f = label + " with " + s.name + ":";
    for (const std::string& w : wrong) f += "\n    " + w;
    f += "\n" + m.text(options);
    t.failures.push_back(f);
    if (!out.empty()) {
      fs::create_directories(out);
      std::ofstream(out / (label + "-" + s.name + ".zan")) << m.text(options);
    }
  }
}

// ---- the suite --------------------------------------------------------------------------------

// The fixed seeds of the suite, each with the family its model draws from. Seeds whose models
// the integer products of univariate functions still get wrong stay out of this table until
// that is mended.
struct SeedCase {
  std::uint64_t seed;
  relaxprop::Family family;
  const char* limits = "";  // options after the model's own (a later value wins)
  bool allonly = false;     // run it with every family only
};

const SeedCase kSeeds[] = {
    {1, relaxprop::Family::kMixed},      {2, relaxprop::Family::kMixed},
    {3, relaxprop::Family::kLogPowers},  {4, relaxprop::Family::kQuotients},
    {5, relaxprop::Family::kTrilinear},  {6, relaxprop::Family::kQuadratic},
    {7, relaxprop::Family::kPacking},    {8, relaxprop::Family::kUnivariateProducts},
    // A product of a logarithm and a reciprocal in a row and to a later power in a definition.
    {1179, relaxprop::Family::kLogPowers},
    // Exponentials of integer variables times cubes, with a logarithm times an integer in the
    // objective: tangents of the exponential at points next to an integer.
    {106, relaxprop::Family::kIntegerPowers}, {312, relaxprop::Family::kIntegerPowers},
    // Pooling with qualities and flows held to a few values by polynomial equations: bilinear
    // tightening of a quality sum that ends at zero, and boxes collapsed onto such a value.
    {18, relaxprop::Family::kPooling},   {21, relaxprop::Family::kPooling},
    {60, relaxprop::Family::kPooling},
    // Flows held within rounding of 0 (auxiliaries with bounds of 4e-16): scaled up, their
    // columns turned into entries of 4e-16 and the node MIP with the MIP family alone was
    // called infeasible.
    {24, relaxprop::Family::kPooling},
    // Reciprocals and negative powers of variables far out (1e5 to 1e7): their tangents have
    // x-coefficients below 1e-12.
    {14, relaxprop::Family::kQuotientsBelow}, {32, relaxprop::Family::kQuotientsBelow},
    {82, relaxprop::Family::kQuotientsBelow},
    // A product of a variable from 3e6 up and its own power -2, of size 1e-13: the bounds of
    // that power are coefficients of McCormick rows too small to keep. Its faults show at the
    // root; its runs end on their iteration limit, and its MIP solves all run apart.
    {61, relaxprop::Family::kQuotientsBelow, "maxiter: 1000;"},
    // An auxiliary s^-2 in [7.8e-13, 1e-12] tied to the objective by 1.7e13: left unscaled the
    // LP solver lost its range and node 1 was declared infeasible. Its single families end on
    // the branching rule's thresholds without a proof, so only the run with all of them counts.
    {48, relaxprop::Family::kQuotientsBelow, "", true},
    // A tangent row of side -3.4e9 that the node's fixed box misses by 7e-6 of rounding: an
    // infeasibility proof by prices without a margin, and the MIP solver on the same rows,
    // called node 4 infeasible. Its fault shows within its first nodes.
    {35, relaxprop::Family::kQuotientsBelow, "maxiter: 10;"},
    // A logarithm of a quotient whose range, [2.4e-6, 1.1e-5], lies below the bound rule's
    // threshold: its lower bound stayed at 0, and the bound set for a logarithm that reaches 0
    // (an argument of 1e-5 or more) cut the optimum away.
    {155, relaxprop::Family::kQuotientsBelow},
    // s^-3 in [0, 1.25e-13] times s3 of 4e5 in a product of size 5e-8: the tiny column was
    // not scaled (its terms are below 1e-7) and the LP solver took it for fixed at 0, which
    // pinned the product at 0: node 1's bound was -0.5 over an optimum of -6.125.
    {46, relaxprop::Family::kQuotientsBelow, "maxiter: 20;"},
    // Exponentials of continuous variables held 2e-7 to 9.5e-7 off an integer times integers,
    // their squares and exponentials of integers: envelopes through the corner values of b^t
    // at exponents next to an integer (a wrong optimum in 132 and 607, the root declared
    // infeasible in 279).
    {132, relaxprop::Family::kExponentsNearIntegers},
    {279, relaxprop::Family::kExponentsNearIntegers},
    {607, relaxprop::Family::kExponentsNearIntegers},
    // A product of a quadratic and five sums of two squares: on its badly conditioned node MIP
    // relaxations the MIP solver reports as optimal values far above the objective at its own
    // best point, which must not become node bounds.
    {126, relaxprop::Family::kConditionedProducts},
    {237, relaxprop::Family::kConditionedProducts},
    // Blending for the second product only, from two streams of the pool: a fixing probe's
    // relaxation value holds for the probed part of its variable's range only, and taken over
    // the node's whole range it cut the optimum away (multilinear rows alone, envelopes alone).
    {1023, relaxprop::Family::kBlending}, {1398, relaxprop::Family::kBlending},
    // Ten times a quadratic times two sums of squares equal to zero, the box of x around the
    // quadratic's least point: degenerate node LPs whose prices once certified bounds above
    // the LP's own value (73 above the optimum with convexity cuts alone).
    {29, relaxprop::Family::kRootProducts},
};

void report(const Tally& t) {
  std::printf("[ relaxprop ] %d runs, %d searched, %d stopped on a limit, %d node checks\n",
              t.runs, t.searched, t.limited, t.checked);
  for (const std::string& f : t.failures) ADD_FAILURE() << f;
}

TEST(RelaxationSoundness, RandomModelsKeepEveryFeasiblePoint) {
  Tally t;
  int models = 0;
  for (const SeedCase& s : kSeeds) {
    // A draw without a feasible point moves on to the next seed of the same family.
    for (std::uint64_t seed = s.seed; seed < s.seed + 1000 * 20; seed += 1000) {
      const std::unique_ptr<Model> m = relaxprop::generate(seed, s.family);
      if (!m) continue;
      if (*s.limits != '\0') m->limits += (m->limits.empty() ? "" : " ") + std::string(s.limits);
      runAll(*m, std::string(relaxprop::familyName(s.family)) + "-" + std::to_string(seed), t, {},
             s.allonly);
      models += 1;
      break;
    }
  }
  EXPECT_EQ(models, static_cast<int>(std::size(kSeeds)));
  EXPECT_GT(t.checked, 0);
  report(t);
}

// The generator writes the models that three families once got wrong together.
TEST(RelaxationSoundness, IntegerProductsOfUnivariateFunctions) {
  Model a = relaxprop::logTimesYOverCubeExp();
  EXPECT_EQ(a.text(""),
            "// Random model 0.\nOPTIONS {  }\nINTEGER_VARIABLES x, y;\n"
            "LOWER_BOUNDS { x: -3; y: 0; }\nUPPER_BOUNDS { x: 2; y: 6; }\nEQUATIONS c1;\n"
            "c1: x^3*exp(0.5*y) <= 2;\nOBJ: maximize log(x + 4)*y;\n");
  const std::vector<Point> pa = a.feasiblePoints();
  const auto best = [](const std::vector<Point>& p) {
    return std::max_element(p.begin(), p.end(), [](auto& u, auto& v) { return u.f < v.f; })->f;
  };
  EXPECT_NEAR(best(pa), 8.317766166719343, 1e-12);
  Model b = relaxprop::logTimesSquareOverCubeExp();
  EXPECT_NEAR(best(b.feasiblePoints()), 193.51002267662994, 1e-10);
  Tally t;
  runAll(a, "uniprod-a", t);
  runAll(b, "uniprod-b", t);
  report(t);
}

// A later power of a product of a logarithm and a reciprocal: the envelope family's factor of
// the log power is the variable equal to that power, not the logarithm.
TEST(RelaxationSoundness, PowersOfALogProduct) {
  Model a = relaxprop::logProductPowerA();
  EXPECT_EQ(a.text(""),
            "// Random model 0.\nOPTIONS {  }\nINTEGER_VARIABLES a, s;\n"
            "LOWER_BOUNDS { a: 3; s: -2; }\nUPPER_BOUNDS { a: 8; s: -1; }\nEQUATIONS e2;\n"
            "e2: log(a)*s^(-1) + s^3 <= 1000;\n"
            "OBJ: minimize (-2.91)*(log(a)*s^(-1))^(-3) + 0.047*(a - 6.248)^2 + 0.05*s;\n");
  Tally t;
  runAll(a, "logpow-a", t);
  runAll(relaxprop::logProductPowerB(), "logpow-b", t);
  report(t);
}

// The long form, driven by the benchmark script through the environment.
TEST(RelaxationSoundness, Bench) {
  const char* seeds = std::getenv("RELAXPROP_SEEDS");
  if (seeds == nullptr) GTEST_SKIP() << "RELAXPROP_SEEDS=first:count runs it";
  unsigned long long first = 1, count = 1;
  if (std::sscanf(seeds, "%llu:%llu", &first, &count) < 1) GTEST_SKIP() << "bad RELAXPROP_SEEDS";
  const char* time = std::getenv("RELAXPROP_TIME");
  const double limit = time != nullptr ? std::atof(time) : 1e30;
  const char* family = std::getenv("RELAXPROP_MODEL");
  const relaxprop::Family f = relaxprop::familyByName(family != nullptr ? family : "mixed");
  const char* out = std::getenv("RELAXPROP_OUT");
  const auto start = std::chrono::steady_clock::now();
  Tally t;
  int models = 0;
  for (unsigned long long seed = first; seed < first + count; ++seed) {
    const std::chrono::duration<double> used = std::chrono::steady_clock::now() - start;
    if (used.count() > limit) break;
    const std::unique_ptr<Model> m = relaxprop::generate(seed, f);
    if (!m) continue;
    models += 1;
    const std::size_t before = t.failures.size();
    runAll(*m, std::string(relaxprop::familyName(f)) + "-" + std::to_string(seed), t,
           out != nullptr ? fs::path(out) : fs::path());
    std::printf("[ seed %llu ] %s\n", seed, t.failures.size() == before ? "ok" : "FAILED");
    std::fflush(stdout);
  }
  std::printf("[ relaxprop ] %d models\n", models);
  report(t);
}

}  // namespace
