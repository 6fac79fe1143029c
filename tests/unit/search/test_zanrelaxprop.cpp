// Soundness of the whole relaxation on random small models whose feasible points and optimum
// are known by enumeration. Each model runs without local searches, once with every relaxation
// family and once with each family alone. The node observer checks every pass inside the
// search: a node whose box holds a feasible point keeps a bound no higher than the point's
// value and is not declared infeasible, unless it works under an incumbent limit that rules
// the point out; the root box holds every feasible point; a node that holds an optimal point
// hands it on to its next pass or to a child. The run must end at the optimum; a model
// unbounded along an integer variable with one bound must end unbounded or with the warned
// answer of a point within the program's own bounds of integers.
//
// The suite's regression models are fixtures of tests/models: each model file as the
// generator wrote it and a points file of its enumerated feasible points, so that a change of
// the generator leaves them as they are. New draws of the generator run in the long form
// (bench/bench_relaxprop.py), which sets RELAXPROP_SEEDS=first:count and optionally
// RELAXPROP_TIME (seconds), RELAXPROP_MODEL (a term family) and RELAXPROP_OUT (a directory
// that receives every failing model: the model file of each failing run with its options, and
// the model as a fixture with its points file).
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
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/fe_harness.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zannodecheck.h"
#include "expected_table.h"
#include "relaxprop_fixture.h"
#include "relaxprop_models.h"

namespace {

namespace fs = std::filesystem;
using relaxprop::Known;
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
  const Known* known = nullptr;  // the points in the model's variables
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
  return (c.known->maximize ? -1 : 1) * c.known->best() - zanspace.objadd;
}

// The known points in the search's variables: the original columns by name, the auxiliaries
// from their definitions.
void mapPoints(Check& c, const ZanNodeBound& b) {
  c.mapped = true;
  const ZanSpace& s = zanspace;
  const double sign = c.known->maximize ? -1 : 1;
  std::vector<int> column;
  for (const std::string& name : c.known->names) {
    const zancolumn* col = get_col(name.c_str());
    column.push_back(col != nullptr ? col->index : 0);
    if (col == nullptr || col->index < 1 || col->index > s.norig)
      c.fault("variable " + name + " has no column of the search");
  }
  if (c.faults > 0) return;
  const double best = sign * c.known->best();
  for (const Point& p : c.known->points) {
    const bool optimal = sign * p.f <= best + tolerance(best);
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

// Runs the model text in a child process (the search keeps state between runs of one process).
Outcome run(const std::string& text, const Known& known) {
  const fs::path file = fs::path(fetest::enter_scratch_directory()) / "outcome.txt";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    Check c;
    c.known = &known;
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

// Everything wrong with one run, empty when it is sound and ends at the optimum (the best of
// the known points). A model with missing bounds may end without a proof (model status 4). A
// model unbounded along an integer with one bound ends unbounded (model status 3) or with the
// warned answer (model status 4) of a point within the program's own bounds of integers; a
// proof (model status 1) or a value better than any such point is false.
std::vector<std::string> judgeRun(const Outcome& o, const Known& k) {
  const double best = k.best();
  const bool maximize = k.maximize;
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
  const double sign = maximize ? -1 : 1;
  if (k.unbounded) {
    if (o.modelstatus != 3 && sign * (k.farbest - value) > 1e-5 + tolerance(k.farbest))
      wrong.push_back(valueText("time file: best value", value,
                                "better than any point within the program's bounds", k.farbest));
  } else if (sign * (best - value) > 1e-5 + tolerance(best)) {
    wrong.push_back(valueText("time file: best value", value, "better than the optimum", best));
  }
  if (maximize ? bound < best - tolerance(best) : bound > best + tolerance(best))
    wrong.push_back(valueText("time file: bound", bound, "beyond the optimum", best));
  if (o.searched && o.lowerbound > o.optimum + tolerance(o.optimum))
    wrong.push_back(valueText("the search's lower bound", o.lowerbound, "above the optimum",
                              o.optimum));
  if (k.unbounded) {
    if (o.modelstatus == 1) wrong.push_back("a proven optimum of an unbounded model");
    else if (!limited(o) && o.modelstatus != 3 && o.modelstatus != 4)
      wrong.push_back("time file: model status " + std::to_string(o.modelstatus));
    return wrong;
  }
  if (limited(o)) return wrong;
  if (!o.normal) wrong.push_back("no normal completion");
  if (o.modelstatus != 1 && !(k.missingbounds && o.modelstatus == 4))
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

// A model to run: its label, what the checker knows of it and its text for a run's options.
struct Subject {
  std::string label;
  Known known;
  std::function<std::string(const std::string& options)> text;
  const Model* model = nullptr;  // the generator's, for the files of a failing run
};

Subject subject(const Model& m, const std::string& label) {
  return Subject{label, relaxprop::known(m), [&m](const std::string& o) { return m.text(o); },
                 &m};
}

// A failing generated model into the folder out: the model file of each failing run (its
// options in the options block), and the model without them as a fixture with its points.
void writeFailing(const Subject& s, const std::string& set, const std::string& options,
                  const fs::path& out) {
  fs::create_directories(out);
  std::ofstream(out / (s.label + "-" + set + ".zan")) << s.text(options);
  if (s.model == nullptr) return;
  std::ofstream(out / (s.label + ".zan"))
      << relaxprop::fixtureText(*s.model, "// " + s.label + ", a random model.\n");
  std::ofstream(out / (s.label + ".points")) << relaxprop::pointsText(s.known);
}

// Runs the model with the option sets that sets selects (by their index in kOptionSets; all
// of them by default) and adds what went wrong to the tally.
void runAll(const Subject& m, Tally& t, const fs::path& out = {},
            const std::function<bool(std::size_t)>& sets = {}) {
  for (std::size_t k = 0; k < std::size(kOptionSets); ++k) {
    if (sets && !sets(k)) continue;
    const OptionSet& s = kOptionSets[k];
    const std::string options = std::string(kNoLocalSearch) + s.options;
    const Outcome o = run(m.text("summary: 0; results: 0; " + options), m.known);
    t.runs += 1;
    t.checked += o.checked;
    t.searched += o.searched ? 1 : 0;
    t.limited += limited(o) ? 1 : 0;
    const std::vector<std::string> wrong = judgeRun(o, m.known);
    if (wrong.empty()) continue;
    std::string f = m.label + " with " + s.name + ":";
    for (const std::string& w : wrong) f += "\n    " + w;
    f += "\n" + m.text(options);
    t.failures.push_back(f);
    if (!out.empty()) writeFailing(m, s.name, options, out);
  }
}

// ---- the suite --------------------------------------------------------------------------------

// The regression models of the suite, fixtures of tests/models (the model file and its points
// file), each with the limits and option sets it runs under. Their comments say what each once
// showed. A model whose run with default options ends on a limit of its own has no row in
// expected.tsv; the others' rows carry the optimum of their points.
struct FixtureCase {
  const char* model;
  const char* limits = "";  // options after the model's own (a later value wins)
  bool allonly = false;     // run it with every family only
};

const FixtureCase kFixtures[] = {
    {"rp_mixed_1"}, {"rp_mixed_2"}, {"rp_logpow_3"}, {"rp_quotient_4"}, {"rp_trilinear_5"},
    {"rp_quadratic_6"}, {"rp_packing_7"}, {"rp_uniprod_8"}, {"rp_logpow_1179"},
    {"rp_intpow_106"}, {"rp_intpow_312"},
    {"rp_pooling_18"}, {"rp_pooling_21"}, {"rp_pooling_60"}, {"rp_pooling_24"},
    {"rp_quotbelow_14"}, {"rp_quotbelow_32"}, {"rp_quotbelow_82"},
    {"rp_quotbelow_61", "maxiter: 1000;"},
    {"rp_quotbelow_48", "", true},
    {"rp_quotbelow_35", "maxiter: 10;"},
    {"rp_quotbelow_155"},
    {"rp_quotbelow_46", "maxiter: 20;"},
    {"rp_expnear_132"}, {"rp_expnear_279"}, {"rp_expnear_607"},
    {"rp_condprod_126"}, {"rp_condprod_237"},
    {"rp_blending_1023"}, {"rp_blending_1398"},
    {"rp_rootprod_29"},
    // An integer bounded on one side only: an unbounded model once proven at a value (1), a
    // bounded one once proven at that bound, far from its optimum (5).
    {"rp_onesided_1"}, {"rp_onesided_5"},
    // Logarithms in perspective form: the MIP relaxation's bound once lay a unit above the
    // optimum (wrong optima proven, 18 and 39; a maximisation's bound below its optimum, 8);
    // an integral objective's value once reported a unit past the optimum (69).
    {"rp_logpersp_8"}, {"rp_logpersp_18"}, {"rp_logpersp_39"}, {"rp_logpersp_69"},
    // Perspective squares of binaries in big-M layout rows: once called infeasible (56), and a
    // lower bound above the optimum with default options too (58), by the MIP relaxation's
    // rounding cuts.
    {"rp_persp_56"}, {"rp_persp_58"},
};

std::string slurp(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the fixtures, each with the option sets it runs under.
void runFixtures(const FixtureCase* first, const FixtureCase* last, Tally& t) {
  const std::vector<e2e::Expected> rows = e2e::expectedRows(ZANTRO_MODELS);
  for (const FixtureCase* c = first; c != last; ++c) {
    const fs::path base = fs::path(ZANTRO_MODELS) / c->model;
    const std::string model = slurp(base.string() + ".zan");
    Subject s{c->model, relaxprop::readPoints(slurp(base.string() + ".points")), {}, nullptr};
    if (s.known.names.empty() || s.known.points.empty() ||
        relaxprop::withOptions(model, "", "").empty()) {
      ADD_FAILURE() << c->model << ": no model file, points file or options line";
      continue;
    }
    for (const e2e::Expected& e : rows) {
      if (e.model != c->model) continue;
      EXPECT_NEAR(s.known.best(), e.objective, 1e-9 * std::max(1.0, std::fabs(e.objective)))
          << c->model << ": the points and expected.tsv disagree";
    }
    const std::string limits = c->limits;
    s.text = [&model, limits](const std::string& o) {
      return relaxprop::withOptions(model, o, limits);
    };
    // allonly: the run with every family only, for a model whose single families stop short
    // of a proof for reasons of their own while its fault shows with all of them.
    runAll(s, t, {}, [c](std::size_t k) { return !c->allonly || k == 0; });
  }
}

void report(const Tally& t) {
  std::printf("[ relaxprop ] %d runs, %d searched, %d stopped on a limit, %d node checks\n",
              t.runs, t.searched, t.limited, t.checked);
  for (const std::string& f : t.failures) ADD_FAILURE() << f;
}

TEST(RelaxationSoundness, RegressionModelsKeepEveryFeasiblePoint) {
  Tally t;
  runFixtures(std::begin(kFixtures), std::end(kFixtures), t);
  EXPECT_GT(t.checked, 0);
  report(t);
}

// Models of the newer families that the program gets wrong today, fixtures like the ones
// above, each with what it does today in its comment. They run once the mends of their faults
// are in: run them with --gtest_also_run_disabled_tests, then move each into kFixtures and
// give the bounded ones their rows in expected.tsv (the optimum of their points).
const FixtureCase kAwaitingMends[] = {
    // An integer bounded on one side only, in an unbounded model: once called infeasible; now,
    // with one relaxation family alone, a warned answer of 5e50 at a point whose integer lies
    // at -1e51, beyond the bounds the program sets for integers.
    {"rp_onesided_6"},
};

TEST(RelaxationSoundness, DISABLED_ModelsAwaitingTheirMends) {
  Tally t;
  runFixtures(std::begin(kAwaitingMends), std::end(kAwaitingMends), t);
  report(t);
}

// New draws of every family, one model each, with every relaxation family and with one alone
// (in turn; with every family only for the families whose single ones take long to close their
// gaps), so that the suite meets the generator's present draws too (the long form draws many
// more). The seeds are the first whose models the program passes and runs quickly.
struct DrawCase {
  relaxprop::Family family;
  std::uint64_t seed;
  bool allonly = false;
};

const DrawCase kDraws[] = {
    {relaxprop::Family::kMixed, 1},          {relaxprop::Family::kUnivariateProducts, 1},
    {relaxprop::Family::kLogPowers, 1},      {relaxprop::Family::kQuotients, 1},
    {relaxprop::Family::kTrilinear, 1},      {relaxprop::Family::kQuadratic, 1},
    {relaxprop::Family::kPacking, 1},        {relaxprop::Family::kFactorProducts, 4, true},
    {relaxprop::Family::kIntegerPowers, 1},  {relaxprop::Family::kPooling, 1},
    {relaxprop::Family::kQuotientsBelow, 4}, {relaxprop::Family::kExponentsNearIntegers, 1},
    {relaxprop::Family::kConditionedProducts, 1, true}, {relaxprop::Family::kBlending, 2},
    {relaxprop::Family::kRootProducts, 5, true}, {relaxprop::Family::kPerspective, 1},
    {relaxprop::Family::kLogPerspective, 1}, {relaxprop::Family::kSymmetricForms, 1},
    // A bounded model, and an unbounded one that ends unbounded.
    {relaxprop::Family::kOneSided, 2},       {relaxprop::Family::kOneSided, 25},
};

TEST(RelaxationSoundness, NewDrawsOfEveryFamily) {
  Tally t;
  for (std::size_t k = 0; k < std::size(kDraws); ++k) {
    const DrawCase& d = kDraws[k];
    const std::string label = std::string(relaxprop::familyName(d.family)) + "-" +
                              std::to_string(d.seed);
    const std::unique_ptr<Model> m = relaxprop::generate(d.seed, d.family);
    if (!m) {
      ADD_FAILURE() << label << " draws no model";
      continue;
    }
    const std::size_t alone = d.allonly ? 0 : 1 + k % (std::size(kOptionSets) - 1);
    runAll(subject(*m, label), t, {}, [alone](std::size_t j) { return j == 0 || j == alone; });
  }
  EXPECT_GT(t.checked, 0);
  report(t);
}

// A fixture gives the checker what the generator's model gives it: the same model text for
// every run's options, with or without limits of the model's own and of the run, and the same
// points, values exact to the last bit.
TEST(RelaxationFixtures, ReproduceTheGeneratorsModel) {
  const auto body = [](std::string x) {
    while (x.rfind("//", 0) == 0) x.erase(0, x.find('\n') + 1);
    return x;
  };
  Model m = relaxprop::logProductPowerA();
  for (const char* own : {"", "maxiter: 1000;"}) {
    m.limits = own;
    const std::string fixture = relaxprop::fixtureText(m, "// A fixture.\n// Two lines.\n");
    EXPECT_EQ(fixture.find("OPTIONS"), *own == '\0' ? std::string::npos : 28U) << fixture;
    for (const char* extra : {"", "maxiter: 10;"}) {
      Model g = m;
      g.limits += (g.limits.empty() || *extra == '\0' ? "" : " ") + std::string(extra);
      for (const std::string options : {"", "numloc: 0; cvxrel: 0;"})
        EXPECT_EQ(body(relaxprop::withOptions(fixture, options, extra)), body(g.text(options)))
            << own << " / " << extra << " / " << options;
    }
  }
  EXPECT_EQ(relaxprop::withOptions("VARIABLES x;\nOBJ: minimize x;\n", "prlevel: 0;", ""),
            "OPTIONS { prlevel: 0; }\nVARIABLES x;\nOBJ: minimize x;\n");
  EXPECT_EQ(relaxprop::withOptions("OPTIONS { a: 1;\n}\n", "", ""), "");
  const Known k = relaxprop::known(m);
  ASSERT_FALSE(k.points.empty());
  const Known r = relaxprop::readPoints(relaxprop::pointsText(k));
  EXPECT_EQ(r.names, k.names);
  EXPECT_EQ(r.maximize, k.maximize);
  EXPECT_EQ(r.missingbounds, k.missingbounds);
  ASSERT_EQ(r.points.size(), k.points.size());
  for (std::size_t j = 0; j < k.points.size(); ++j) {
    EXPECT_EQ(r.points[j].f, k.points[j].f);
    EXPECT_EQ(r.points[j].x, k.points[j].x);
  }
  EXPECT_TRUE(relaxprop::readPoints("sense minimize\nnames a b\npoint 1 2\n").names.empty());
  EXPECT_TRUE(relaxprop::readPoints("names a\npoint 1 2\n").names.empty());
}

// The generator's draws come from the engine's raw output, which the standard fixes, so that
// every standard library draws the same models: the first draws of seed 1 as that output gives
// them, and every value of a range about equally often.
TEST(RelaxationDraws, SameOnEveryStandardLibrary) {
  std::mt19937_64 raw(1);
  EXPECT_EQ(raw(), 2469588189546311528ULL);  // the engine's own first output of seed 1
  std::mt19937_64 rng(1);
  std::vector<int> ints, coins;
  for (int k = 0; k < 12; ++k) ints.push_back(relaxprop::uniformInt(rng, -3, 6));
  for (int k = 0; k < 12; ++k) coins.push_back(relaxprop::chance(rng, 0.3) ? 1 : 0);
  EXPECT_EQ(ints, (std::vector<int>{5, -1, -3, 3, 1, 6, 5, 2, 5, 1, 3, 0}));
  EXPECT_EQ(coins, (std::vector<int>{0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(relaxprop::uniformInt(rng, 4, 4), 4);
  std::vector<int> count(6, 0);
  int heads = 0;
  for (int k = 0; k < 60000; ++k) {
    count[static_cast<std::size_t>(relaxprop::uniformInt(rng, 1, 6) - 1)] += 1;
    heads += relaxprop::chance(rng, 0.25) ? 1 : 0;
  }
  for (int c : count) EXPECT_NEAR(c, 10000, 400);
  EXPECT_NEAR(heads, 15000, 500);
  EXPECT_FALSE(relaxprop::chance(rng, 0));
  EXPECT_TRUE(relaxprop::chance(rng, 1));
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
  runAll(subject(a, "uniprod-a"), t);
  runAll(subject(b, "uniprod-b"), t);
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
  runAll(subject(a, "logpow-a"), t);
  const Model b = relaxprop::logProductPowerB();
  runAll(subject(b, "logpow-b"), t);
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
    runAll(subject(*m, std::string(relaxprop::familyName(f)) + "-" + std::to_string(seed)), t,
           out != nullptr ? fs::path(out) : fs::path());
    std::printf("[ seed %llu ] %s\n", seed, t.failures.size() == before ? "ok" : "FAILED");
    std::fflush(stdout);
  }
  std::printf("[ relaxprop ] %d models\n", models);
  report(t);
}

}  // namespace
