// The infeasibility analysis end to end: the real binary on infeasible model files with
// compiis set, checking the screen lines, the set listed in the results file, the run's own
// verdict on the model and, on random small models, that the listed set is infeasible and
// every member of it needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;
using e2e::lines_of;
using e2e::slurp;

namespace {

constexpr char kCalculating[] = " Calculating an IIS";
constexpr char kNormal[] = "*** Normal completion ***";
constexpr char kInfeasible[] = "*** Problem is infeasible ***";
constexpr char kAsFollows[] = "as follows:";
constexpr char kMayBeReducible[] =
    " The set may not be irreducible: some feasibility tests were inconclusive.";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The listing after the results file's counts line: its lines up to the first that is not
// a listing line.
std::vector<std::string> listing(const std::string& results) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines_of(results)) {
    if (!in) {
      in = l.find(kAsFollows) != std::string::npos && l.find("IIS contains") != std::string::npos;
      continue;
    }
    if (l.size() < 3 || l.rfind("  ", 0) != 0 || l[2] == ' ') break;
    out.push_back(l);
  }
  return out;
}

class IisRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-iis-"); }
  void TearDown() override { fs::remove_all(dir_); }

  e2e::Outcome runText(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / (name + ".zan"), std::ios::binary) << text;
    return e2e::run_binary(dir_, {name});
  }
  e2e::Outcome runModel(const std::string& model, const std::string& compiis = "-2") {
    const std::string text = slurp(fs::path(ZANTRO_MODELS) / (model + ".zan"));
    return runText(model, replaced(text, "compiis: -2;", "compiis: " + compiis + ";"));
  }
  std::string results() const { return slurp(dir_ / "res.lst"); }
  std::string summary() const { return slurp(dir_ / "sum.lst"); }

  fs::path dir_;
};

// ---- Fixture models with a known set ----------------------------------------------------

struct Known {
  const char* name;
  const char* model;
  const char* compiis;
  const char* counts;                 // the screen's counts line, after its leading blank
  std::vector<std::string> lines;     // the listing in the results file
};

const std::vector<std::string> kModelB = {"  e1   Lower", "  x1   Upper", "  x2   Upper"};
const char kModelBCounts[] = "IIS contains 1 row and 2 columns ";
const std::vector<std::string> kCutSet = {"  r1   Upper", "  cut   Lower", "  x1   Lower",
                                          "  x4   Lower"};
const char kCutCounts[] = "IIS contains 2 rows and 2 columns ";

const Known kKnown[] = {
    {"b_deletion", "iis_b", "-2", kModelBCounts, kModelB},
    {"b_addition", "iis_b", "-3", kModelBCounts, kModelB},
    {"b_adddel", "iis_b", "-4", kModelBCounts, kModelB},
    {"b_dfbs", "iis_b", "-5", kModelBCounts, kModelB},
    {"b_blatant_then_deletion", "iis_b", "2", kModelBCounts, kModelB},
    {"b_blatant_method1", "iis_b", "1", kModelBCounts, kModelB},
    {"b_blatant_addition", "iis_b", "3", kModelBCounts, kModelB},
    {"b_blatant_dfbs", "iis_b", "5", kModelBCounts, kModelB},
    {"b_candidates", "iis_b", "-1", "IIS contains 3 rows and 3 columns ",
     // Constraints in the solver's order: the nonlinear row first.
     {"  e3   Upper", "  e1   Lower", "  e2   Upper", "  x1   Both", "  x2   Both", "  x3   Both"}},
    {"disk_nonlinear", "iis_disk", "-2", "IIS contains 2 rows and 0 columns ",
     {"  disk   Upper", "  half   Lower"}},
    {"disk_dfbs", "iis_disk", "-5", "IIS contains 2 rows and 0 columns ",
     {"  disk   Upper", "  half   Lower"}},
    {"bilinear_one_of_two_bounds", "iis_bilinear", "-2", "IIS contains 2 rows and 1 column ",
     {"  prod   Lower", "  sum   Upper", "  y   Lower"}},
    {"bilinear_dfbs", "iis_bilinear", "-5", "IIS contains 2 rows and 1 column ",
     {"  prod   Lower", "  sum   Upper", "  y   Lower"}},
    {"ring_needs_both_lower_bounds", "iis_ring", "-3", "IIS contains 2 rows and 2 columns ",
     {"  ring   Lower", "  cap   Upper", "  x   Lower", "  y   Lower"}},
    {"ring_blatant_free", "iis_ring", "4", "IIS contains 2 rows and 2 columns ",
     {"  ring   Lower", "  cap   Upper", "  x   Lower", "  y   Lower"}},
    {"two_entry_equality", "iis_link", "-4", "IIS contains 2 rows and 1 column ",
     {"  link   Lower", "  cap   Upper", "  y   Lower"}},
    {"odd_integer", "iis_odd", "-2", "IIS contains 1 row and 0 columns ", {"  odd   Both"}},
    {"odd_integer_bounds_kept", "iis_odd", "-2; iisint: 0", "IIS contains 1 row and 0 columns ",
     {"  odd   Both"}},
    {"empty_box_without_search", "iis_emptybox", "-2", "IIS contains 0 rows and 1 column ",
     {"  y   Both"}},
    // The objective falls without limit along variables that the tests leave free: a test
    // that ends without a point proves nothing then, and keeps its member.
    {"free_objective_deletion", "iis_freeobj", "-2", kModelBCounts, kModelB},
    {"free_objective_addition", "iis_freeobj", "-3", kModelBCounts, kModelB},
    {"free_objective_adddel", "iis_freeobj", "-4", kModelBCounts, kModelB},
    {"free_objective_dfbs", "iis_freeobj", "-5", kModelBCounts, kModelB},
    {"free_objective_blatant_then_deletion", "iis_freeobj", "2", kModelBCounts, kModelB},
    {"free_objective_cut_deletion", "iis_freeobj_cut", "-2", kCutCounts, kCutSet},
    {"free_objective_cut_addition", "iis_freeobj_cut", "-3", kCutCounts, kCutSet},
    {"free_objective_cut_adddel", "iis_freeobj_cut", "-4", kCutCounts, kCutSet},
    {"free_objective_cut_dfbs", "iis_freeobj_cut", "-5", kCutCounts, kCutSet},
    {"free_objective_cut_preprocessed_deletion", "iis_freeobj_cut", "2", kCutCounts, kCutSet},
};

class KnownSet : public IisRun, public ::testing::WithParamInterface<Known> {};

TEST_P(KnownSet, ReportsTheSetAndKeepsTheVerdict) {
  const Known& k = GetParam();
  const e2e::Outcome r = runModel(k.model, k.compiis);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("\n") + kCalculating + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string("\n ") + k.counts + "\n"), std::string::npos) << r.out;
  EXPECT_NE(summary().find(std::string(" ") + k.counts), std::string::npos);
  const std::string res = results();
  EXPECT_NE(res.find(std::string(" ") + k.counts + kAsFollows), std::string::npos) << res;
  EXPECT_EQ(listing(res), k.lines) << res;
  // The analysis never changes what the run says about the model itself.
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kInfeasible), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Iis, KnownSet, ::testing::ValuesIn(kKnown),
                         [](const auto& i) { return std::string(i.param.name); });

// The free objective's test problems are unbounded LPs. Once Clp's infeasible verdict without a
// ray counted as a proof; the LP layer fails such a verdict now, so every test of this model
// decides, lists the right set and adds no note that the set may be reducible. Neither does a
// model whose tests all decide plainly.
TEST_F(IisRun, DecidedTestsLeaveNoNoteThatTheSetMayBeReducible) {
  for (const char* model : {"iis_freeobj", "iis_b"}) {
    const e2e::Outcome r = runModel(model, "-3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(kMayBeReducible), std::string::npos) << r.out;
    EXPECT_EQ(results().find(kMayBeReducible), std::string::npos) << model;
  }
  runModel("iis_freeobj", "-3");
  EXPECT_EQ(listing(results()), kModelB);
}

TEST_F(IisRun, RelaxationOnlyModelHasNoAnalysis) {
  const e2e::Outcome r = runModel("iis_rlxonly");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("compiis must be zero when there are relaxation-only equations."),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Setting compiis to zero."), std::string::npos);
  EXPECT_EQ(r.out.find("Calculating an IIS"), std::string::npos);
  EXPECT_EQ(results().find("IIS contains"), std::string::npos);
}

TEST_F(IisRun, FeasibleModelIsSolvedAsWithoutTheOption) {
  const e2e::Outcome with = runModel("iis_feasible", "-2");
  const std::string reswith = results();
  const e2e::Outcome without = runModel("iis_feasible", "0");
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.out.find("Calculating an IIS"), std::string::npos);
  EXPECT_EQ(reswith.find("IIS contains"), std::string::npos);
  EXPECT_NE(with.out.find(kNormal), std::string::npos) << with.out;
  EXPECT_NE(reswith.find("4.0000000"), std::string::npos) << reswith;
  EXPECT_NE(results().find("4.0000000"), std::string::npos);
  EXPECT_NE(without.out.find(kNormal), std::string::npos);
}

TEST_F(IisRun, QuietRunWritesOnlyTheResultsFile) {
  const e2e::Outcome r = runModel("iis_b", "-2; prlevel: 0; summary: 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("IIS contains"), std::string::npos) << r.out;
  EXPECT_EQ(listing(results()), kModelB);
}

TEST_F(IisRun, ResultsOffLeavesTheScreenLine) {
  const e2e::Outcome r = runModel("iis_b", "-3; results: 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(std::string(" ") + kModelBCounts + "\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "res.lst"));
}

TEST_F(IisRun, FooterAndTimeRecordAreThoseOfTheMainSearch) {
  const e2e::Outcome r = runModel("iis_b", "-2");
  ASSERT_EQ(r.status, 0);
  std::stringstream t(slurp(dir_ / "tim.lst"));
  std::vector<std::string> tokens;
  for (std::string w; t >> w;) tokens.push_back(w);
  ASSERT_GE(tokens.size(), 10u);
  EXPECT_EQ(tokens[5], "0.100000000000E+52");  // bounds of an infeasible minimisation
  EXPECT_EQ(tokens[7], "1");   // status
  EXPECT_EQ(tokens[8], "2");   // model status: infeasible
  EXPECT_NE(r.out.find("on IIS detection:"), std::string::npos);
}

// ---- Random small models: the listed set is infeasible and irreducible --------------------

// A row of a random model: coefficients of x1..x3, its sense and right-hand side, and an
// optional nonlinear term.
struct Row {
  int a[3];
  char sense;   // 'L' <=, 'G' >=, 'E' ==
  int rhs;
  int term;     // 0 none, 1 x1*x2, 2 x3^2
};

struct Bound {
  bool has;
  int value;
};

struct Model {
  std::vector<Row> rows;
  Bound lo[3], up[3];
  int c[3];      // objective coefficients of x1..x3
  bool freez;    // a free variable z in the objective alone: unbounded along it
};

std::string termText(int t) { return t == 1 ? " + x1*x2" : t == 2 ? " + x3^2" : ""; }

// The objective of the model; a feasibility check has one bounded below instead, so that its
// search settles whether a point exists.
std::string objectiveText(const Model& m, bool check) {
  if (check) return "x1^2 + x2^2 + x3^2";
  std::ostringstream o;
  for (int j = 0; j < 3; ++j) o << (m.c[j] >= 0 ? " + " : " - ") << std::abs(m.c[j]) << "*x" << j + 1;
  if (m.freez) o << " + z";
  return o.str();
}

// The members that the run may enforce, keyed "e<i>:L", "e<i>:U", "x<j>:L", "x<j>:U".
std::string modelText(const Model& m, const std::set<std::string>& keep, bool all,
                      const std::string& options, bool check = false) {
  std::ostringstream s;
  s << "OPTIONS { " << options << " }\nVARIABLES x1, x2, x3"
    << (m.freez && !check ? ", z" : "") << ";\n";
  std::vector<std::string> rows;
  std::ostringstream body;
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    const Row& r = m.rows[i];
    const std::string name = "e" + std::to_string(i + 1);
    const bool lo = (r.sense != 'L') && (all || keep.count(name + ":L"));
    const bool up = (r.sense != 'G') && (all || keep.count(name + ":U"));
    if (!lo && !up) continue;
    std::ostringstream e;
    for (int j = 0; j < 3; ++j)
      e << (r.a[j] >= 0 ? " + " : " - ") << std::abs(r.a[j]) << "*x" << j + 1;
    e << termText(r.term);
    const char* op = lo && up ? " == " : lo ? " >= " : " <= ";
    body << name << ":" << e.str() << op << r.rhs << ";\n";
    rows.push_back(name);
  }
  std::ostringstream lo, up;
  for (int j = 0; j < 3; ++j) {
    const std::string v = "x" + std::to_string(j + 1);
    if (m.lo[j].has && (all || keep.count(v + ":L"))) lo << v << ": " << m.lo[j].value << "; ";
    if (m.up[j].has && (all || keep.count(v + ":U"))) up << v << ": " << m.up[j].value << "; ";
  }
  if (!lo.str().empty()) s << "LOWER_BOUNDS { " << lo.str() << "}\n";
  if (!up.str().empty()) s << "UPPER_BOUNDS { " << up.str() << "}\n";
  if (!rows.empty()) {
    s << "EQUATIONS ";
    for (std::size_t k = 0; k < rows.size(); ++k) s << (k ? ", " : "") << rows[k];
    s << ";\n" << body.str();
  }
  s << "OBJ: minimize " << objectiveText(m, check) << ";\n";
  return s.str();
}

Model randomModel(std::mt19937& g, bool nonlinear) {
  std::uniform_int_distribution<int> coef(-2, 2), rhs(-4, 6), sense(0, 2), count(2, 4),
      coin(0, 1), term(0, 2);
  Model m;
  const int rows = count(g);
  for (int i = 0; i < rows; ++i) {
    Row r{{coef(g), coef(g), coef(g)}, "LGE"[sense(g)], rhs(g), nonlinear ? term(g) : 0};
    if (r.a[0] == 0 && r.a[1] == 0 && r.a[2] == 0) r.a[i % 3] = 1;
    m.rows.push_back(r);
  }
  // Some variables are free below, and the objective may fall without limit along them or
  // along a free z: a test search then finds no point without proving anything.
  for (int j = 0; j < 3; ++j) {
    m.lo[j] = {coin(g) == 1 || coin(g) == 1, -coin(g) * 2};
    m.up[j] = {coin(g) == 1 || nonlinear, 3 + 2 * coin(g)};
    m.c[j] = coef(g);
  }
  m.freez = coin(g) == 1;
  return m;
}

// "name   Side" lines of the listing as members.
std::set<std::string> members(const std::vector<std::string>& lines) {
  std::set<std::string> out;
  for (const std::string& l : lines) {
    std::stringstream s(l);
    std::string name, side;
    s >> name >> side;
    if (side == "Lower" || side == "Both") out.insert(name + ":L");
    if (side == "Upper" || side == "Both") out.insert(name + ":U");
  }
  return out;
}

class RandomSets : public IisRun, public ::testing::WithParamInterface<bool> {
 protected:
  // The search's verdict on a model: 1 a feasible point found, 2 none (a completed search).
  int verdict(const std::string& text) {
    const e2e::Outcome r = runText("check", text);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.out.find("Best solution found at node:      -3") == std::string::npos &&
        r.out.find(kInfeasible) == std::string::npos)
      return 1;
    EXPECT_NE(r.out.find(kNormal), std::string::npos) << text << r.out;
    return 2;
  }
};

TEST_P(RandomSets, ListedSetIsInfeasibleAndEveryMemberNeeded) {
  const bool nonlinear = GetParam();
  std::mt19937 g(nonlinear ? 4242u : 1717u);
  const char* quiet = "summary: 0; times: 0;";
  int analysed = 0;
  for (int attempt = 0; attempt < 24 && analysed < 3; ++attempt) {
    const Model m = randomModel(g, nonlinear);
    static const char* const kMethods[] = {"-2", "-3", "-4", "-5", "2", "3", "4", "5"};
    const std::string method = kMethods[attempt % 8];
    const std::string options = std::string(quiet) + " compiis: " + method + ";";
    const e2e::Outcome r = runText("random", modelText(m, {}, true, options));
    ASSERT_EQ(r.status, 0) << r.err;
    if (r.out.find("Calculating an IIS") == std::string::npos) continue;
    ++analysed;
    const std::set<std::string> iis = members(listing(results()));
    const bool mayBeReducible = results().find(kMayBeReducible) != std::string::npos;
    const std::string text = modelText(m, {}, true, "");
    ASSERT_FALSE(iis.empty()) << text << r.out;
    EXPECT_EQ(verdict(modelText(m, iis, false, quiet, true)), 2)
        << "listed set is not infeasible (compiis " << method << ")\n" << text;
    // A set that inconclusive tests helped to build is said to be possibly reducible; only
    // its infeasibility is claimed then.
    if (mayBeReducible) continue;
    for (const std::string& drop : iis) {
      std::set<std::string> rest = iis;
      rest.erase(drop);
      EXPECT_EQ(verdict(modelText(m, rest, false, quiet, true)), 1)
          << "member " << drop << " is not needed (compiis " << method << ")\n" << text;
    }
  }
  EXPECT_GE(analysed, 2);
}

INSTANTIATE_TEST_SUITE_P(Iis, RandomSets, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "nonlinear" : "linear"; });

}  // namespace
