// Implication store: the implications of two-entry rows, the duplicate test, the root copy,
// the implication cuts, and soundness of both over random rows and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Model;
using miptest::Row;

// Checks that rows linking a binary to a second column become conditional bounds on that column,
// and that these bounds can be saved, restored, applied to a box and turned into cuts. The tests
// fill the global store zanmipimplstruct through assemble or storeimplication2_ and read it back
// as plain records; cuts are read from zanmiplocalcutpoolstruct. Both outlive a single test, so
// the fixtures begin from a fresh state and the random test resets before each trial. That last
// test enumerates the integer points of small boxes to see that none is lost.
struct Impl {
  int x, y;
  double v;
  bool one, lower;
  bool operator==(const Impl& o) const {
    return x == o.x && y == o.y && std::fabs(v - o.v) < 1e-12 && one == o.one &&
           lower == o.lower;
  }
};

// Keeps the order of the store, so the expected lists depend on it. The trigger column comes from
// impladj2 and the bounded column from impladj.
std::vector<Impl> stored() {
  const ZanMipImplStruct& m = zanmipimplstruct;
  std::vector<Impl> out;
  for (int l = 1; l <= m.numimpls; ++l)
    out.push_back({m.impladj2(l), m.impladj(l), m.implvalue(l), m.impltype1(l) != 0,
                   m.impltypeb(l) != 0});
  return out;
}

// Array1 counts from 1, so column j lands in a(j). The size check uses EXPECT because the ASSERT
// form needs a function that returns void.
Array1<double> vec(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, int(v.size())), 0);
  for (int i = 1; i <= int(v.size()); ++i) a(i) = v[std::size_t(i - 1)];
  return a;
}

// Column 1 the binary b, column 2 the continuous w.
Model linkrow(double wup) {
  Model m({1, 0}, {{{{2, 1}, {1, -10}}, -kInf, 0}});  // w - 10 b <= 0
  // The bound vectors count from 0 while row terms count columns from 1: xup[1] belongs to column
  // 2.
  m.xup[1] = wup;
  return m;
}

struct RowCase {
  const char* name;
  double wup;
  std::vector<Impl> impls;
};

// The row gives w <= 0 at b = 0 and w <= 10 at b = 1. With w up to 20 both are tighter than the
// bound; with w up to 5 the limit 10 says nothing new and is not stored. The b = 0 implication
// comes first.
const RowCase kRows[] = {
    {"both_sides_tighten", 20, {{1, 2, 0, false, false}, {1, 2, 10, true, false}}},
    {"only_b0_tightens", 5, {{1, 2, 0, false, false}}},
};

class TwoEntryRows : public miptest::FreshWith<RowCase> {};

TEST_P(TwoEntryRows, StoreTheImplicationsThatTighten) {
  miptest::assemble(linkrow(GetParam().wup));
  EXPECT_EQ(stored(), GetParam().impls);
  EXPECT_EQ(zanmipimplstruct.maximplcuts, 12);
}

INSTANTIATE_TEST_SUITE_P(Mip, TwoEntryRows, ::testing::ValuesIn(kRows),
                         [](const auto& i) { return std::string(i.param.name); });

class ImplStore : public miptest::Fresh {
 protected:
  // A model without rows yields no implications, so the counts in these tests are exactly what
  // they store themselves.
  void SetUp() override {
    miptest::Fresh::SetUp();
    miptest::assemble(Model({1, 0, 0}, {}));
    ASSERT_EQ(zanmipimplstruct.numimpls, 0);
  }
};

// A value 0.005 away from a stored one counts as the same implication, 0.02 away as a new one.
// Values are compared only under the same trigger value and bound kind, which gives 4 entries from
// 6 calls.
TEST_F(ImplStore, DuplicatesWithinTolerance) {
  storeimplication2_(1, 2, 4.0, true, false);
  storeimplication2_(1, 2, 4.0, true, false);
  storeimplication2_(1, 2, 4.005, true, false);
  EXPECT_EQ(zanmipimplstruct.numimpls, 1);
  storeimplication2_(1, 2, 4.02, true, false);
  storeimplication2_(1, 2, 4.0, false, false);  // the other trigger
  storeimplication2_(1, 2, 4.0, true, true);    // the other kind
  EXPECT_EQ(zanmipimplstruct.numimpls, 4);
}

TEST_F(ImplStore, RootCopyHidesNodeImplications) {
  // The values differ by at least 1, so the duplicate test drops none of the 30.
  for (int k = 0; k < 30; ++k) storeimplication2_(1, 2 + k % 2, double(k), k % 3 == 0, false);
  storerootimpl2_();
  for (int k = 0; k < 5; ++k) storeimplication2_(1, 2, 100.0 + k, true, true);
  EXPECT_EQ(zanmipimplstruct.numimpls, 35);
  loadrootimpl2_();
  EXPECT_EQ(zanmipimplstruct.numimpls, 30);
  // Had the node's entries survived, b = 1 would lift the lower bound of column 2 to at least 100.
  Array1<double> lb = vec({0, 0, 0}), ub = vec({1, 1e3, 1e3});
  int changed = 0;
  loadimplicationsone_(1, 3, lb, ub, changed);
  EXPECT_EQ(lb(2), 0);  // the node's lower bounds are gone
}

// No root copy is saved here, so loading must still drop the entry just stored instead of leaving
// it in place.
TEST_F(ImplStore, LoadRootWithoutSavedCopyEmptiesTheStore) {
  storeimplication2_(1, 2, 1.0, true, false);
  loadrootimpl2_();
  EXPECT_EQ(zanmipimplstruct.numimpls, 0);
}

TEST_F(ImplStore, ApplyOneTriggerToABox) {
  storeimplication2_(1, 2, 3.0, true, false);   // b = 1: y2 <= 3
  storeimplication2_(1, 3, 2.0, false, true);   // b = 0: y3 >= 2
  Array1<double> lb = vec({0, 0, 0}), ub = vec({1, 10, 10});
  // The odd start value shows that the call sets the flag itself, also when it has nothing to
  // report.
  int changed = -1;
  loadimplicationsone_(1, 3, lb, ub, changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(ub(2), 3);
  // The bound on column 3 belongs to b = 0, so applying b = 1 leaves it alone.
  EXPECT_EQ(lb(3), 0);
  // The box already has y2 <= 3, so a repeated call tightens nothing and reports no change.
  loadimplicationsone_(1, 3, lb, ub, changed);
  EXPECT_EQ(changed, 0);
  loadimplicationszero_(2, 3, lb, ub, changed);  // no implications
  EXPECT_EQ(changed, 0);
}

struct CutCase {
  const char* name;
  Impl impl;
  double w, b;    // LP point of w (column 2) and b (column 1)
  bool cut;
  double coef, lo, up;  // the cut w + coef b in [lo, up]
};

// The cut joins the implied bound with the box bound at the other value of b. For w <= 0 at b = 0
// and w <= 20 otherwise it is w - 20 b <= 0: at (8, 0.2) the left side is 4, a violation, at (4,
// 0.2) it is 0. For w >= 5 at b = 0 and w >= 0 otherwise it is w + 5 b >= 5, and 1 + 2.5 falls
// short. A shortfall of 0.005 is tolerated.
const CutCase kCuts[] = {
    {"upper_not_violated", {1, 2, 0, false, false}, 4, 0.2, false, 0, 0, 0},
    {"upper_violated", {1, 2, 0, false, false}, 8, 0.2, true, -20, -kInf, 0},
    {"lower_violated", {1, 2, 5, false, true}, 1, 0.5, true, 5, 5, kInf},
    {"lower_within_tolerance", {1, 2, 5, false, true}, 4.995, 0, false, 0, 0, 0},
};

class ImplCuts : public miptest::FreshWith<CutCase> {};

TEST_P(ImplCuts, SeparatedWhenViolatedByMoreThanTolerance) {
  const CutCase& c = GetParam();
  miptest::assemble(Model({1, 0}, {}));
  storeimplication2_(c.impl.x, c.impl.y, c.impl.v, c.impl.one, c.impl.lower);
  // The 20 in up is where the coefficient -20 of the violated upper case comes from.
  const Array1<double> x = vec({c.b, c.w}), lo = vec({0, 0}), up = vec({1, 20});
  zanmipgenimplcuts3_(x, lo, up);
  const ZanMipLocalCutPool& p = zanmiplocalcutpoolstruct;
  ASSERT_EQ(p.lpoolnumcuts, c.cut ? 1 : 0);
  if (!c.cut) return;
  // The bounded column is stored first with coefficient 1, then the binary.
  EXPECT_EQ(p.lpoolind(1), 2);
  EXPECT_EQ(p.lpoolval(1), 1.0);
  EXPECT_EQ(p.lpoolind(2), 1);
  EXPECT_EQ(p.lpoolval(2), c.coef);
  EXPECT_EQ(p.lpoollr(1), c.lo);
  EXPECT_EQ(p.lpoolur(1), c.up);
  // The coefficients rest on the box passed in, so the cut is not marked as global.
  EXPECT_EQ(p.lpoolglobal(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Mip, ImplCuts, ::testing::ValuesIn(kCuts),
                         [](const auto& i) { return std::string(i.param.name); });

// Random two-entry rows o b + t y (sides L, G or ranged) with b binary and y a general integer
// in a random box: every stored implication holds at every integer point of the box feasible
// for the row, and so does every implication cut separated at random LP points.
class ImplSoundness : public miptest::Fresh {};

TEST_F(ImplSoundness, ImplicationsAndCutsKeepEveryFeasiblePoint) {
  std::mt19937 rng(105);
  std::uniform_int_distribution<int> coef(-6, 6), side(-8, 8), kind(0, 2), bound(-4, 4);
  std::uniform_real_distribution<double> unit(0, 1);
  int points = 0;
  for (int trial = 0; trial < 200; ++trial) {
    miptest::reset();
    const double o = coef(rng), t = coef(rng) == 0 ? 1 : coef(rng);
    const int k = kind(rng);
    double lo = k == 0 ? -kInf : side(rng), up = k == 1 ? kInf : side(rng);
    if (lo > up) std::swap(lo, up);
    Model model({1, 2}, {{{{1, o}, {2, t}}, lo, up}});
    // The second term is 0 to 4, so the box of y spans 1 to 5 and stays small enough to enumerate.
    const int ylo = bound(rng), yup = ylo + 1 + (bound(rng) + 4) / 2;
    model.xlo[1] = ylo, model.xup[1] = yup;
    miptest::assemble(model);
    std::vector<std::pair<int, int>> feasible;
    for (int b = 0; b <= 1; ++b)
      for (int y = ylo; y <= yup; ++y) {
        const double act = o * b + t * y;
        if (act >= lo - 1e-9 && act <= up + 1e-9) feasible.emplace_back(b, y);
      }
    for (const Impl& i : stored()) {
      for (const auto& [b, y] : feasible) {
        // An implication speaks only about points with its own trigger value.
        if ((b == 1) != i.one) continue;
        if (i.lower) EXPECT_GE(y, i.v - 1e-9) << trial;
        else EXPECT_LE(y, i.v + 1e-9) << trial;
      }
    }
    const Array1<double> xlo = vec({0, double(ylo)}), xup = vec({1, double(yup)});
    for (int probe = 0; probe < 4; ++probe) {
      // The pool is not cleared between probes, so the check below sees the cuts of all four
      // points together.
      const Array1<double> x = vec({unit(rng), ylo + (yup - ylo) * unit(rng)});
      zanmipgenimplcuts3_(x, xlo, xup);
    }
    const ZanMipLocalCutPool& p = zanmiplocalcutpoolstruct;
    for (int c = 1; c <= p.lpoolnumcuts; ++c) {
      for (const auto& [b, y] : feasible) {
        double act = 0;
        for (int e = p.lpoolbeg(c); e < p.lpoolbeg(c + 1); ++e)
          act += p.lpoolval(e) * (p.lpoolind(e) == 1 ? b : y);
        EXPECT_GE(act, p.lpoollr(c) - 1e-9) << trial;
        EXPECT_LE(act, p.lpoolur(c) + 1e-9) << trial;
        ++points;
      }
    }
  }
  // Guards against an empty pass: without enough pairs of a cut and a feasible point the checks
  // above would prove little.
  EXPECT_GT(points, 50);
}

}  // namespace
