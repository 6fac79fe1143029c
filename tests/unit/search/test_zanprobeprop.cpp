// Probing never removes a known optimal point: on small models of the project with known
// optima, random boxes around an optimal point are reduced by hook 1, relaxed by hook 2 and
// then probed with fixing and objective probes on every variable, without an incumbent or
// with a target a little above the optimum's value (the target lets the reduced costs of the
// probes move bounds). The point must stay in the box and the node must stay open.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/fe_harness.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zanhooks.h"

namespace {

constexpr double kInf = 1e51;
// Points meet the rows only to the feasibility tolerance, and the relaxation may cut them by
// as much.
constexpr double kTolerance = 1e-5;

// The node of a probe under a fixed target (infinite: none): the real hooks; accepted points
// are not kept, so that no target below the optimum comes into play.
class ModelNode final : public ZanProbeNode {
 public:
  // Every box is a node of its own: the LP keeps a node's local cuts only for that node.
  ModelNode(const Array1<double>& xlo, const Array1<double>& xup, int id, double target = kInf)
      : xlo_(xlo), xup_(xup), id_(id), target_(target) {}

  void relax(Array1<double>& lo, Array1<double>& up, Array1<double>& x, Array1<double>& marg,
             int kind, int var, double split, const Array1<double>& pobj, double& value,
             int& status) override {
    ZanSpace& s = zanspace;
    int lbpoint = 0, mipsolved = 0, tightened = 0;
    double zlbrelax = 0, lpobj = 0, ubnode = 0, firstlp = 0, bestlp = -kInf;
    zanuser2_(lo, up, x, s.xlevel, s.xlevel, lbpoint, nullptr, zlbrelax, lpobj, xlo_, xup_, 0,
              kInf, ubnode, 0, mipsolved, marg, s.n, s.numint, s.norig, s.margloc, s.piloc,
              status, kind, var, split, pobj, 0, 90, tightened, 2, firstlp, bestlp, 0, 0, 0,
              -kInf, 0, 0, 0, 0, 0, 1, id_, 0, target_, target_, 0, id_);
    value = status == 0 && lpobj > -kInf ? std::min(zlbrelax, lpobj) : -kInf;
  }
  int tighten(Array1<double>& lo, Array1<double>& up) override {
    int r = 0, inf = 0;
    zanuser1_(lo, up, target_, nullptr, zanspace.n, r, 0, 1, xlo_, xup_, inf);
    return r;
  }
  void measure(const Array1<double>& lo, const Array1<double>& up,
               const Array1<double>& x) override {
    const ZanSpace& s = zanspace;
    double brpoint = 0;
    int brvar = 0, brvarcomp = 0, fixedcharge = 0, bropen = 0;
    zanuser5_(lo, up, x, 1, nullptr, s.marg, brpoint, s.n, s.numint, s.numbranch, brvar,
              brvarcomp, fixedcharge, bropen, 0, 0, s.convexratio, 0, 0, 0, 0, 0, 0, 90, 0);
  }
  void accept(const Array1<double>&) override {}
  void acceptstored() override {}
  void fathom() override { open_ = false; }
  void unbounded() override { open_ = false; }
  bool alive() const override { return open_; }
  double target() const override { return target_; }
  int unboundedflag() const override { return -3; }

 private:
  const Array1<double>& xlo_;
  const Array1<double>& xup_;
  int id_;
  double target_;
  bool open_ = true;
};

// A model of tests/models and its optimal points in the search's order of the original
// variables (integer variables first).
struct Optimum {
  const char* model;
  std::vector<std::vector<double>> points;
};

const Optimum kOptima[] = {
    {"search_e2", {{0.5, 0.5}}},
    {"search_e5", {{0.5477226, 0.5477226}}},
    {"cvx_m1", {{-1, 2.5}}},
    {"bil_disc", {{-1, 1.7320508}}},
    {"search_contfirst", {{2, 1.5}}},
    {"minlp_qp", {{0, 1, 1, 0, 4, 1}}},
    {"minlp_disc", {{1, 1, 2.4494897, 2.4494897}}},
    {"minlp_doublewell", {{0, -1.3008396}}},
    {"pool_blend", {{-585, 0, 3.0 / 11, 8.0 / 11, 0, 55, 0, 95}}},
};

Array1<double> sized(int n) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, n), 0);
  for (int i = 1; i <= n; ++i) a(i) = 0;
  return a;
}

struct Tally {
  int boxes = 0, changed = 0;
};

const Optimum* current = nullptr;
Tally tally;

bool inside(const Array1<double>& x, const Array1<double>& lo, const Array1<double>& up, int k) {
  for (int i = 1; i <= k; ++i) {
    const double t = kTolerance * std::max(1.0, std::fabs(x(i)));
    if (x(i) < lo(i) - t || x(i) > up(i) + t) return false;
  }
  return true;
}

// One random box around x within the search's bounds.
void randomBox(std::mt19937& rng, const Array1<double>& x, const Array1<double>& xlo,
               const Array1<double>& xup, Array1<double>& lo, Array1<double>& up) {
  const ZanSpace& s = zanspace;
  std::uniform_real_distribution<double> u(0, 1);
  auto fraction = [&] { return u(rng) < 0.2 ? 0.0 : u(rng); };
  for (int i = 1; i <= s.n; ++i) {
    if (i > s.norig) {
      lo(i) = xlo(i), up(i) = xup(i);
      continue;
    }
    lo(i) = x(i) - fraction() * (x(i) - xlo(i));
    up(i) = x(i) + fraction() * (xup(i) - x(i));
    if (i <= s.numint) lo(i) = std::floor(lo(i)), up(i) = std::ceil(up(i));
  }
}

void probeSettings(int k) {
  ZanSpace& s = zanspace;
  s.pdo = s.n, s.pxdo = k % 2 == 0 ? s.n : 0, s.pauto = 0;
  s.twoways = 1, s.pbin = 1, s.redbranch = 1, s.tdo = 1, s.pmdo = 1;
  s.opennodes = 1, s.numsolfound = 0, s.firstfeas = -1, s.killall = 0;
  s.zub = kInf, s.nodeopt = -3, s.gotray = 0;
}

// A fixing probe holds variable j in one end part of its range; its value, less what j's
// reduced cost at the split gives back over the rest of the range, bounds the relaxation of
// the whole box, and so lies at or below the value f of the optimal point x in the box.
void checkFixingProbes(ModelNode& node, const Array1<double>& lo, const Array1<double>& up,
                       const Array1<double>& x, double f, int k) {
  const ZanSpace& s = zanspace;
  for (int j = 1; j <= s.n; ++j) {
    if (up(j) - lo(j) <= 0.1) continue;
    for (const int kind : {-1, 1}) {
      const double w = 0.4 * (up(j) - lo(j));
      const double split = kind < 0 ? lo(j) + w : up(j) - w;
      if (kind < 0 ? x(j) <= split : x(j) >= split) continue;  // the probe holds x
      Array1<double> plo = lo, pup = up, work = s.ylevel, marg = sized(s.n);
      double value = 0;
      int status = 0;
      node.relax(plo, pup, work, marg, kind, j, split, s.pobj, value, status);
      if (status != 0 || !(value > -kInf)) continue;
      const double givenback = kind < 0 ? std::max(0.0, -marg(j)) * (pup(j) - split)
                                        : std::max(0.0, marg(j)) * (split - plo(j));
      EXPECT_LE(value - givenback, f + kTolerance * std::max(1.0, std::fabs(f)))
          << current->model << ": box " << k << ", " << (kind < 0 ? "left" : "right")
          << " probe of variable " << j << " at " << split << ", reduced cost " << marg(j);
    }
  }
}

// The scenario: boxes around every optimal point of the model, probed.
void scenario(const Array1<double>& xlo, const Array1<double>& xup) {
  ZanSpace& s = zanspace;
  std::mt19937 rng(20261216);
  for (const std::vector<double>& p : current->points) {
    ASSERT_EQ(static_cast<int>(p.size()), s.norig) << current->model;
    Array1<double> x = sized(s.n);
    for (int i = 1; i <= s.norig; ++i) x(i) = p[static_cast<std::size_t>(i - 1)];
    zanconintro_(x, s.n);
    int feasible = 0;
    zanuser3_(xlo, xup, x, s.n, s.numint, feasible, 0, 90);
    ASSERT_EQ(feasible, 1) << current->model << ": the optimal point is not feasible";
    double f = 0;
    zanuser7_(x, f, s.n, s.numint, 0, 90);
    // A target that the optimum beats by the relative gap of the search.
    const double target = f + 1e-4 * std::max(1.0, std::fabs(f));
    Array1<double> lo = sized(s.n), up = sized(s.n), work = sized(s.n);
    for (int k = 0; k < 24; ++k) {
      randomBox(rng, x, xlo, xup, lo, up);
      ModelNode node(xlo, xup, 2 + k, k % 4 >= 2 ? target : kInf);
      zanpreparelp_();  // a new node: the root rows and the global cuts only
      ASSERT_NE(node.tighten(lo, up), 2) << current->model << ": hook 1 on box " << k;
      ASSERT_TRUE(inside(x, lo, up, s.n)) << current->model << ": hook 1 on box " << k;
      for (int i = 1; i <= s.n; ++i) s.ylevel(i) = (std::max(lo(i), -1e3) + std::min(up(i), 1e3)) / 2;
      double value = 0;
      int status = 0;
      node.relax(lo, up, s.ylevel, s.marg, 0, 0, 0.0, s.pobj, value, status);
      EXPECT_NE(status, 1) << current->model << ": box " << k << " declared infeasible";
      if (status != 0) continue;
      checkFixingProbes(node, lo, up, x, f, k);
      const Array1<double> before0 = lo, before1 = up;
      probeSettings(k);
      int changed = 0, won = 0;
      zanprobe_(node, lo, up, s.ylevel, work, s.n, 1e-6, 1e-6, changed, won);
      tally.boxes += 1;
      bool moved = false;
      for (int i = 1; i <= s.n; ++i) moved = moved || lo(i) != before0(i) || up(i) != before1(i);
      if (moved) tally.changed += 1;
      EXPECT_TRUE(node.alive()) << current->model << ": box " << k << " fathomed";
      EXPECT_TRUE(inside(x, lo, up, s.n)) << current->model << ": box " << k << " lost the point";
    }
  }
}


std::string modelText(const std::string& model) {
  std::ifstream in(std::filesystem::path(ZANTRO_MODELS) / (model + ".zan"));
  std::stringstream t;
  t << in.rdbuf();
  std::string text = t.str();
  const std::string quiet = " prlevel: 0; summary: 0; results: 0; times: 0;";
  const std::size_t at = text.find("OPTIONS {");
  if (at == std::string::npos) return "OPTIONS {" + quiet + " }\n" + text;
  return text.insert(at + 9, quiet);
}

class ProbeKeepsOptimum : public ::testing::TestWithParam<Optimum> {};

TEST_P(ProbeKeepsOptimum, OnRandomBoxesAroundIt) {
  current = &GetParam();
  tally = Tally{};
  fetest::enter_scratch_directory();
  const fetest::RunResult r = fetest::run_model(modelText(current->model));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GE(tally.boxes, 12) << current->model;
  std::printf("[ probes   ] %s: %d boxes probed, %d changed\n", current->model, tally.boxes,
              tally.changed);
}

INSTANTIATE_TEST_SUITE_P(Models, ProbeKeepsOptimum, ::testing::ValuesIn(kOptima),
                         [](const auto& i) { return std::string(i.param.model); });

}  // namespace

// The root preprocessing settles nothing; the search is the scenario, on the LP layer opened
// on the problem's linear form.
extern "C" void ZAN_WRAP_PRE(int, Array1<double>&, Array1<double>&, Array1<double>&,
                             Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
                             double&, double&, double&, int&, int& outcome, int&, int&) {
  outcome = 0;
  zanspace.missingbounds = 0;
}

extern "C" void ZAN_WRAP_MAIN(Array1<double>& xlo, Array1<double>& xup, int, int, int, int, int,
                              int, int, int, int, double&, Array1<double>&, Array1<double>&,
                              Array1<double>&, int& status, int&) {
  status = 9;
  ZanSpace& s = zanspace;
  s.baskp = 0;
  zanlowerboundstate = ZanLowerBoundState{};  // a fresh run's lower bounding
  ASSERT_EQ(zaninitlpsolver_(s.n, s.alin, s.ialin, s.jalin, zannlpcore::s.mlin, s.lrlin,
                             s.urlin, xlo, xup),
            0);
  if (current != nullptr) scenario(xlo, xup);
}
