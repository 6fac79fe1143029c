// Execution forms of the compiled rows: fused sums of products, gathered gradient additions
// and load runs give the values and gradients of the programs they come from, follow the
// programs when those change, and print their fused operations in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fop_fixture.h"
#include "frontend/zannonlinear.h"
#include "frontend/zanprogram.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace foptest;
using namespace zanopcode;

constexpr int kVars = 4;

bool close(double a, double b, double scale, double tol) {
  return std::fabs(a - b) <= tol * std::max({1.0, std::fabs(a), std::fabs(b), scale});
}


/// Value and gradient of b by the plain interpreter, on a copy of its work array.
double interpreted(const Built& b, const std::vector<double>& x, std::vector<double>& g) {
  std::vector<double> e = b.e, a(x.size() + 1, 0.0);
  double f = 0.0;
  zanevaluateops(static_cast<int>(b.fop.size()), b.fop.data(), e.data(), x.data(), a.data(), &f);
  zanevaluateops(static_cast<int>(b.gop.size()), b.gop.data(), e.data(), x.data(), a.data(), &f);
  g.assign(a.begin(), a.begin() + static_cast<long>(x.size()));
  return f;
}

class Fused : public ::testing::Test {
 protected:
  void SetUp() override {
    zanprogramsallocate(3);
    accumulator(kVars);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
  }
};

// ---- Shapes: values and gradients against the tree and the plain interpreter --------------

ExprP x(int j) { return var(j); }
ExprP mul(ExprP a, ExprP b) { return bin('*', std::move(a), std::move(b)); }
ExprP add(ExprP a, ExprP b) { return bin('+', std::move(a), std::move(b)); }
ExprP sub(ExprP a, ExprP b) { return bin('-', std::move(a), std::move(b)); }

struct ShapeCase {
  const char* name;
  ExprP (*tree)();
  int sums;     ///< fused sums expected in the value program
  int halves;   ///< of them, sums taken over their gradient halves
};
const ShapeCase kShapes[] = {
    {"bilinear",
     [] {
       return add(add(add(add(mul(x(1), x(2)), mul(x(2), x(3))), mul(x(3), x(1))),
                      mul(x(1), x(4))),
                  mul(x(4), x(2)));
     },
     1, 1},
    {"repeated_variables",
     [] {
       return add(add(add(mul(x(1), x(1)), mul(x(1), x(2))), mul(x(2), x(1))),
                  mul(x(2), x(2)));
     },
     1, 1},
    {"coefficients",
     [] {
       return add(sub(add(mul(mul(x(1), x(2)), num(2.5)), mul(num(3.0), x(3))),
                      mul(mul(x(2), x(3)), num(0.5))),
                  mul(x(1), num(-4.0)));
     },
     1, 0},
    {"differences_and_negations",
     [] {
       return add(sub(sub(mul(x(1), x(2)), sub(mul(x(3), x(1)), x(2))), un('n', mul(x(2), x(3)))),
                  un('n', x(1)));
     },
     1, 0},
    {"mixed_with_unfused_operations",
     [] {
       return add(mul(un('e', add(mul(x(1), x(2)), x(3))),
                      add(add(mul(x(1), x(2)), mul(x(2), x(3))), x(3))),
                  un('l', add(add(mul(x(1), x(1)), mul(x(2), x(2))), mul(x(3), x(3)))));
     },
     4, 0},
    {"products_of_products",
     [] {
       return add(add(mul(mul(x(1), x(2)), x(3)), bin('^', x(1), num(2.0))),
                  mul(x(4), mul(x(4), x(2))));
     },
     1, 0},
};
/// One row in the tables, over kVars variables, for a table of cases P.
template <class P>
class FusedRow : public ::testing::TestWithParam<P> {
 protected:
  void SetUp() override {
    zanprogramsallocate(1);
    accumulator(kVars);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
  }
  /// The tree compiled into b, simplified and installed as row 1; its execution form, or null.
  static const zanfusedprogram* installed(const ExprP& t, Built& b) {
    b = build(*t);
    simplify(b, kVars);
    install(1, b);
    return zanfusedof(1);
  }
};
using FusedShape = FusedRow<ShapeCase>;
TEST_P(FusedShape, AgreesWithTreeAndInterpreter) {
  const ExprP t = GetParam().tree();
  Built b;
  const zanfusedprogram* fp = this->installed(t, b);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(countop(fp->xf, kSumProd) + countop(fp->xf, kSumHalves), GetParam().sums);
  EXPECT_EQ(countop(fp->xf, kSumHalves), GetParam().halves);
  EXPECT_GE(countop(fp->xg, kGradSum), 1);
  EXPECT_LT(fp->xf.size() + fp->xg.size(), b.fop.size() + b.gop.size());
  const std::vector<std::vector<double>> points = {
      {1.0, 2.0, 3.0, 4.0}, {0.7, -1.3, 1.9, 0.25}, {1.5, 1.5, 0.5, -2.0}};
  for (const auto& p : points) {
    std::vector<double> exact, g, gi;
    const double v = treevalue(*t, p, &exact);
    const double f = valuegrad(1, kVars, p, g);
    const double fi = interpreted(b, p, gi);
    EXPECT_TRUE(close(f, v, 0.0, 1e-13)) << f << " vs " << v;
    EXPECT_TRUE(close(f, fi, 0.0, 1e-14)) << f << " vs " << fi;
    EXPECT_EQ(zanevaluatef(1, p.data()), f);
    for (std::size_t j = 0; j < p.size(); ++j) {
      EXPECT_TRUE(close(g[j], exact[j], 0.0, 1e-13)) << "d" << j << ": " << g[j];
      EXPECT_TRUE(close(g[j], gi[j], 0.0, 1e-14)) << "d" << j << ": " << g[j];
    }
    for (int j = 0; j <= kVars; ++j) EXPECT_EQ(adjoints[j], 0.0);
  }
}
INSTANTIATE_TEST_SUITE_P(Fused, FusedShape, ::testing::ValuesIn(kShapes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Fused, BilinearRowBecomesOneSumAndOneGradientOperation) {
  ExprP sum;
  for (int k = 0; k < 60; ++k) {
    ExprP term = mul(x(1 + k % kVars), x(1 + (3 * k + 1) % kVars));
    sum = sum ? add(std::move(sum), std::move(term)) : std::move(term);
  }
  Built b = build(*sum);
  simplify(b, kVars);
  install(1, b);
  const zanfusedprogram* fp = zanfusedof(1);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(fp->xf.size(), 3U);   // the loads, the sum, the result store
  EXPECT_EQ(fp->xf[0].opcode, kLoadRun);
  EXPECT_EQ(fp->xf[0].right, kVars);
  EXPECT_EQ(fp->xf[1].opcode, kSumHalves);   // its gradient halves give the sum
  EXPECT_EQ(fp->xf[1].right, 60);
  EXPECT_EQ(fp->xf[2].opcode, kStore);
  ASSERT_EQ(fp->xg.size(), 1U);
  EXPECT_EQ(fp->xg[0].opcode, kGradSum);
  EXPECT_EQ(fp->xg[0].right, kVars);
  EXPECT_EQ(fp->xg[0].nargs, 1);   // every coefficient 1
  // The gradient keeps the interpreter's order of additions: equal bit for bit.
  const std::vector<double> p = {0.3, -1.7, 2.9, 1.1};
  std::vector<double> g, gi;
  const double f = valuegrad(1, kVars, p, g);
  EXPECT_TRUE(close(f, interpreted(b, p, gi), 0.0, 1e-14));
  EXPECT_EQ(g, gi);
}

TEST_F(Fused, RepeatedVariablesGiveExactDerivatives) {
  // x*x + x*y + y*x at (3, 5): 39; d/dx = 2x + 2y = 16, d/dy = 2x = 6.
  Built b = build(*add(add(mul(x(1), x(1)), mul(x(1), x(2))), mul(x(2), x(1))));
  simplify(b, 2);
  install(1, b);
  std::vector<double> g;
  EXPECT_EQ(valuegrad(1, 2, {3.0, 5.0}, g), 39.0);
  EXPECT_EQ(g, (std::vector<double>{16.0, 6.0}));
  EXPECT_EQ(valuegrad(1, 2, {-1.0, 2.0}, g), 1.0 - 4.0);
  EXPECT_EQ(g, (std::vector<double>{2.0, -2.0}));
}

// ---- Programs written by hand: slots reused inside a sum ----------------------------------

/// Installs hand-written programs as row 1.
void installhand(std::vector<zanop> fop, std::vector<zanop> gop, std::vector<double> e) {
  zanprogramsinstall(1, std::move(fop), 0, std::move(gop), 0, std::move(e));
}

TEST_F(Fused, SumWhoseFactorSlotIsOverwrittenIsNotFused) {
  // x0*x1 + x2*x1, where the load of x2 reuses the slot of x0 after the first product read it.
  installhand({{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}, {kMul, 2, 2, 0, 1},
               {kLoad, 1, 0, -1, 2}, {kMul, 2, 3, 0, 1}, {kAdd, 2, 4, 2, 3},
               {kStore, 1, 0, -1, 4}},
              {}, std::vector<double>(5, 0.0));
  const double p[] = {2.0, 3.0, 5.0};
  EXPECT_EQ(zanevaluatef(1, p), 21.0);
  EXPECT_EQ(countop(zanfusedof(1)->xf, kSumProd), 0);
}

TEST_F(Fused, SumWhoseOperationsReuseTheirOperandSlotsIsFused) {
  // The same row with each product written over its own operand's slot.
  installhand({{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}, {kMul, 2, 0, 0, 1},
               {kLoad, 1, 2, -1, 2}, {kMul, 2, 1, 2, 1}, {kAdd, 2, 0, 0, 1},
               {kStore, 1, 0, -1, 0}},
              {}, std::vector<double>(3, 0.0));
  const double p[] = {2.0, 3.0, 5.0};
  EXPECT_EQ(zanevaluatef(1, p), 21.0);
  EXPECT_EQ(countop(zanfusedof(1)->xf, kSumProd), 1);
}

TEST_F(Fused, GradientSumKeepsOperationsThatWriteBetween) {
  // a[0] += x1; e3 = exp(x0) reuses no read slot but splits the stretch; a[1] += e3; a[0] += x1.
  installhand({{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}, {kStore, 1, 0, -1, 0}},
              {{kAddGrad, 1, 0, -1, 1}, {kExp, 1, 0, -1, 0}, {kAddGrad, 1, 1, -1, 0},
               {kAddGrad, 1, 0, -1, 1}},
              std::vector<double>(2, 0.0));
  std::vector<double> g;
  valuegrad(1, 2, {1.0, 3.0}, g);
  EXPECT_EQ(g, (std::vector<double>{6.0, std::exp(1.0)}));
  EXPECT_EQ(countop(zanfusedof(1)->xg, kGradSum), 2);
  EXPECT_EQ(countop(zanfusedof(1)->xg, kExp), 1);
}

TEST_F(Fused, GradientSumsOfManyVariablesKeepEachVariablesOrder) {
  // Five variables whose additions (1 to 5 of them, dealt round the variables) need their
  // order: the values mix 1e16 with small ones. With scaled set, every term of variable 3 is
  // a product by the constant 0.3 in slot 5.
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "unit");
    std::vector<zanop> fop, gop;
    for (int v = 0; v < 5; ++v) fop.push_back({kLoad, 1, v, -1, v});
    fop.push_back({kStore, 1, 0, -1, 0});
    int temp = 6;
    for (int j = 0; j < 5; ++j)
      for (int v = j; v < 5; ++v) {
        const int slot = (v + 2 * j) % 5;
        if (scaled && v == 3) {
          gop.push_back({kMul, 2, temp, 5, slot});
          gop.push_back({kAddGrad, 1, v, -1, temp++});
        } else {
          gop.push_back({kAddGrad, 1, v, -1, slot});
        }
      }
    std::vector<double> e(static_cast<std::size_t>(temp), 0.0);
    e[5] = 0.3;
    installhand(fop, gop, e);
    ASSERT_EQ(countop(zanfusedof(1)->xg, kGradSum), 1);
    EXPECT_EQ(zanfusedof(1)->xg[0].right, 5);
    const std::vector<double> p = {1e16, 1.0, -1e16, 3.0, 0.5};
    std::vector<double> g, ea = e, a(6, 0.0);
    valuegrad(1, 5, p, g);
    double f = 0.0;
    zanevaluateops(static_cast<int>(fop.size()), fop.data(), ea.data(), p.data(), a.data(), &f);
    zanevaluateops(static_cast<int>(gop.size()), gop.data(), ea.data(), p.data(), a.data(), &f);
    EXPECT_EQ(g, std::vector<double>(a.begin(), a.begin() + 5));
  }
}

// ---- Upkeep: the form follows the programs --------------------------------------------------

TEST_F(Fused, ReinstalledAndSwappedRowsAreEvaluatedAfresh) {
  Built a = build(*add(add(mul(x(1), x(2)), mul(x(2), x(3))), x(1)));
  Built b = build(*add(add(mul(x(3), x(3)), mul(x(1), x(2))), mul(num(2.0), x(2))));
  simplify(a, 3);
  simplify(b, 3);
  const std::vector<double> p = {1.0, 2.0, 3.0};
  install(1, a);
  std::vector<double> g;
  EXPECT_EQ(valuegrad(1, 3, p, g), 2.0 + 6.0 + 1.0);
  install(1, b);   // the programs change: the next evaluation uses the new ones
  EXPECT_EQ(valuegrad(1, 3, p, g), 9.0 + 2.0 + 4.0);
  EXPECT_EQ(g, (std::vector<double>{2.0, 3.0, 6.0}));
  // Rows moved in the tables without any other call, as the solver's row order does.
  install(2, a);
  valuegrad(2, 3, p, g);
  ZanPrograms& t = zanprograms;
  for (auto* v : {&t.NCfop, &t.NCgop}) std::swap((*v)[1], (*v)[2]);
  for (auto* v : {&t.NCfnops, &t.NCgnops, &t.NCne}) std::swap((*v)[1], (*v)[2]);
  std::swap(t.NCe[1], t.NCe[2]);
  EXPECT_EQ(valuegrad(1, 3, p, g), 9.0);
  EXPECT_EQ(g, (std::vector<double>{3.0, 4.0, 2.0}));
  EXPECT_EQ(valuegrad(2, 3, p, g), 15.0);
}

TEST_F(Fused, VariablesRenumberedInPlaceAreFollowed) {
  // 2*(x1*x2) + x2*x3 + x3; then variable j becomes variable sigma(j), as the solver's column
  // order renumbers loads and gradient additions in place: the execution form is remade.
  const ExprP t = add(add(mul(num(2.0), mul(x(1), x(2))), mul(x(2), x(3))), x(3));
  Built b = build(*t);
  simplify(b, 3);
  install(1, b);
  std::vector<double> g;
  valuegrad(1, 3, {1.0, 2.0, 3.0}, g);   // the execution form exists
  const int sigma[] = {2, 0, 1};
  const int inverse[] = {3, 1, 2};   // from 1, as the renumbering takes it
  ZanPrograms& tb = zanprograms;
  zanfopvarpermute(tb.NCfnops[1], tb.NCfop[1], inverse);
  zanfopvarpermute(tb.NCgnops[1], tb.NCgop[1], inverse);
  const std::vector<double> y = {0.5, 1.5, -2.0};   // the point in the old numbering
  std::vector<double> moved(3), exact;
  for (std::size_t j = 0; j < 3; ++j) moved[static_cast<std::size_t>(sigma[j])] = y[j];
  const double v = treevalue(*t, y, &exact);
  EXPECT_DOUBLE_EQ(valuegrad(1, 3, moved, g), v);
  for (int j = 0; j < 3; ++j)
    EXPECT_DOUBLE_EQ(g[static_cast<std::size_t>(sigma[j])], exact[static_cast<std::size_t>(j)]);
}

TEST_F(Fused, UnknownOpcodeIsStillReportedOnEveryRun) {
  installhand({{1, 1, 0, -1, 0}, {kLoad, 1, 0, -1, 0}, {kStore, 1, 0, -1, 0}}, {},
              std::vector<double>(1, 0.0));
  const double p[] = {4.0};
  zanio::startcapture(zanio::kStderr);
  EXPECT_EQ(zanevaluatef(1, p), 4.0);
  EXPECT_EQ(zanevaluatef(1, p), 4.0);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "evaluator: unknown operator\nevaluator: unknown operator\n");
}

TEST_F(Fused, PrinterWritesFusedOperationsOut) {
  // x0*x1 + x0; its gradient with a product by the constant 2 in slot 5 that only an
  // addition reads.
  installhand({{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}, {kMul, 2, 2, 0, 1},
               {kAdd, 2, 3, 2, 0}, {kStore, 1, 0, -1, 3}},
              {{kMul, 2, 4, 1, 5}, {kAddGrad, 1, 0, -1, 4}, {kAddGrad, 1, 1, -1, 0},
               {kAddGrad, 1, 0, -1, 1}},
              {0.0, 0.0, 0.0, 0.0, 0.0, 2.0});
  zanio::startcapture(zanio::kScreen);
  zanprintfusedfg(1, zanio::kScreen);
  zanprintcompiledfunc(static_cast<int>(zanfusedof(1)->xf.size()), zanfusedof(1)->xf.data(),
                       zanio::kScreen);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen),
            "e[0] = x[0];  e[1] = x[1];  \n"
            "e[3] = 1*e[0]*e[1] + 1*e[0];  \n"
            "f[0] = e[3];  \n\n"
            "a[1] += 1*e[0];  a[0] += 2*e[1] + 1*e[1];  \n\n"
            "2 loads;  \n"
            "e[3] = sum of 1 products and 1 terms;  \n"
            "f[0] = e[3];  \n\n");
  std::vector<double> g;
  EXPECT_EQ(valuegrad(1, 2, {2.0, 3.0}, g), 8.0);
  EXPECT_EQ(g, (std::vector<double>{9.0, 2.0}));
}

// ---- Sums taken over their gradient halves ---------------------------------------------------

/// The sum as its gradient's halves: x0*x1 + x1*x1, whose gradient program adds e1 to a[0] and
/// e0, e1, e1 to a[1].
void installsquares() {
  installhand({{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}, {kMul, 2, 2, 0, 1},
               {kMul, 2, 3, 1, 1}, {kAdd, 2, 4, 2, 3}, {kStore, 1, 0, -1, 4}},
              {{kAddGrad, 1, 0, -1, 1}, {kAddGrad, 1, 1, -1, 0}, {kAddGrad, 1, 1, -1, 1},
               {kAddGrad, 1, 1, -1, 1}},
              std::vector<double>(5, 0.0));
}

TEST_F(Fused, SumOverHalvesLeavesItsFactorSumsToTheGradient) {
  installsquares();
  const zanfusedprogram* fp = zanfusedof(1);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(countop(fp->xf, kSumHalves), 1);
  ASSERT_EQ(fp->xg.size(), 1U);
  zanio::startcapture(zanio::kScreen);
  zanprintfusedfg(1, zanio::kScreen);
  zanprintcompiledfunc(static_cast<int>(fp->xf.size()), fp->xf.data(), zanio::kScreen);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen),
            "e[0] = x[0];  e[1] = x[1];  \n"
            "s[0] = 1*e[1];  s[1] = 1*e[0] + 1*e[1] + 1*e[1];  "
            "e[4] = 0.5*(e[0]*s[0] + e[1]*s[1]);  \n"
            "f[0] = e[4];  \n\n"
            "a[0] += s[0];  a[1] += s[1];  \n\n"
            "2 loads;  \n"
            "e[4] = sum of 2 products over halves and 0 terms;  \n"
            "f[0] = e[4];  \n\n");
  std::vector<double> g;
  EXPECT_EQ(valuegrad(1, 2, {2.0, 3.0}, g), 15.0);
  EXPECT_EQ(g, (std::vector<double>{3.0, 8.0}));
  EXPECT_EQ(zanevaluatef(1, std::vector<double>{-1.0, 4.0}.data()), 12.0);
  EXPECT_EQ(valuegrad(1, 2, {-1.0, 4.0}, g), 12.0);
  EXPECT_EQ(g, (std::vector<double>{4.0, 7.0}));
}

/// Rows that become sums over halves, with what they hold besides products.
struct HalvesCase {
  const char* name;
  ExprP (*tree)();
  int nlin;   ///< one-factor terms of the sum
  int unit;   ///< every coefficient 1
};
const HalvesCase kHalves[] = {
    {"coefficients_both_sides",
     [] {
       return add(add(mul(num(2.5), mul(x(1), x(2))), mul(mul(x(2), x(3)), num(-0.75))),
                  mul(num(3.0), mul(x(3), x(3))));
     },
     0, 0},
    {"differences_and_negations",
     [] {
       return add(sub(add(un('n', mul(x(1), x(2))), mul(x(3), x(4))), mul(x(4), x(1))),
                  mul(x(2), x(3)));
     },
     0, 0},
    {"linear_term_of_another_variable",
     [] { return add(add(mul(x(1), x(2)), mul(x(2), x(1))), mul(num(3.0), x(3))); }, 1, 1},
    {"computed_term",
     [] { return add(add(mul(x(1), x(2)), un('e', x(4))), mul(x(2), x(2))); }, 1, 1},
};
using FusedHalves = FusedRow<HalvesCase>;
TEST_P(FusedHalves, AgreesWithTreeAndInterpreterBitForBit) {
  const HalvesCase& c = GetParam();
  const ExprP t = c.tree();
  Built b;
  const zanfusedprogram* fp = this->installed(t, b);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(countop(fp->xf, kSumHalves), 1);
  ASSERT_EQ(fp->halfsums.size(), 1U);
  EXPECT_EQ(fp->halfsums[0].nlin, c.nlin);
  EXPECT_EQ(fp->halfsums[0].unit, c.unit);
  const std::vector<std::vector<double>> points = {
      {1.0, 2.0, 3.0, 4.0}, {0.7, -1.3, 1.9, 0.25}, {-1.5, 1.5, 0.5, -2.0}};
  for (const auto& p : points) {
    std::vector<double> exact, g, gi;
    const double v = treevalue(*t, p, &exact);
    const double f = valuegrad(1, kVars, p, g);
    EXPECT_TRUE(close(f, v, 0.0, 1e-14)) << f << " vs " << v;
    EXPECT_TRUE(close(f, interpreted(b, p, gi), 0.0, 1e-14));
    EXPECT_EQ(zanevaluatef(1, p.data()), f);
    EXPECT_EQ(g, gi);   // each variable's additions keep their order
    for (std::size_t j = 0; j < p.size(); ++j)
      EXPECT_TRUE(close(g[j], exact[j], 0.0, 1e-14)) << "d" << j << ": " << g[j];
  }
}
INSTANTIATE_TEST_SUITE_P(Fused, FusedHalves, ::testing::ValuesIn(kHalves),
                         [](const auto& i) { return std::string(i.param.name); });

/// Sums whose gradient halves cannot stand for them stay sums of products.
struct KeptCase {
  const char* name;
  ExprP (*tree)();
};
const KeptCase kKept[] = {
    // exp(x1) is a factor that no load wrote.
    {"computed_factor", [] { return add(mul(un('e', x(1)), x(2)), mul(x(2), x(3))); }},
    // The gradient of x1 also adds the coefficient 2 within the same stretch.
    {"linear_term_of_a_factor",
     [] { return add(add(mul(x(1), x(2)), mul(x(2), x(1))), mul(num(2.0), x(1))); }},
    // The sum is read by exp: its halves are scaled by exp's derivative.
    {"sum_inside_a_function",
     [] { return un('e', add(add(mul(x(1), x(2)), mul(x(2), x(3))), mul(x(3), x(1)))); }},
    // One half per factor: the products are cheaper.
    {"one_half_per_factor", [] { return add(mul(x(1), x(2)), mul(x(3), x(4))); }},
};
using FusedKept = FusedRow<KeptCase>;
TEST_P(FusedKept, StaysASumOfProducts) {
  const ExprP t = GetParam().tree();
  Built b;
  const zanfusedprogram* fp = this->installed(t, b);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(countop(fp->xf, kSumHalves), 0);
  EXPECT_EQ(countop(fp->xf, kSumProd), 1);
  const std::vector<double> p = {0.7, -1.3, 1.9, 0.25};
  std::vector<double> exact, g;
  const double v = treevalue(*t, p, &exact);
  EXPECT_TRUE(close(valuegrad(1, kVars, p, g), v, 0.0, 1e-14));
  for (std::size_t j = 0; j < p.size(); ++j) EXPECT_TRUE(close(g[j], exact[j], 0.0, 1e-14));
}
INSTANTIATE_TEST_SUITE_P(Fused, FusedKept, ::testing::ValuesIn(kKept),
                         [](const auto& i) { return std::string(i.param.name); });

/// A random quadratic term: a product with a constant factor on either side, or negated.
ExprP randomquadratic(std::mt19937& rng, int nvars) {
  std::uniform_int_distribution<int> v(1, nvars), kind(0, 3);
  static constexpr double kCoef[] = {2.0, -0.5, 3.25, -1.0, 0.1};
  const double c = kCoef[std::uniform_int_distribution<int>(0, 4)(rng)];
  ExprP p = mul(x(v(rng)), x(v(rng)));
  switch (kind(rng)) {
    case 0: return mul(num(c), std::move(p));
    case 1: return mul(std::move(p), num(c));
    case 2: return un('n', std::move(p));
    default: return p;
  }
}

TEST_F(Fused, RandomQuadraticSumsOverHalvesAgreeBitForBitOnTheGradient) {
  constexpr int kMany = 12;
  std::mt19937 rng(20261217);
  int overhalves = 0;
  for (int row = 0; row < 100; ++row) {
    const int n = std::uniform_int_distribution<int>(kMany, 80)(rng);
    ExprP sum = randomquadratic(rng, kMany);
    for (int k = 1; k < n; ++k) {
      ExprP term = randomquadratic(rng, kMany);
      sum = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                ? sub(std::move(sum), std::move(term))
                : add(std::move(sum), std::move(term));
    }
    Built b = build(*sum);
    simplify(b, kMany);
    install(1, b);
    accumulator(kMany);
    overhalves += countop(zanfusedof(1)->xf, kSumHalves);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<double> p(kMany);
    for (double& pj : p) pj = u(rng);
    std::vector<double> exact, g, gi;
    const double v = treevalue(*sum, p, &exact);
    const double f = valuegrad(1, kMany, p, g);
    const double scale = 4.0 * n;   // terms are of order at most 3.25 * 4
    ASSERT_TRUE(close(f, v, scale, 1e-14)) << "row " << row << ": " << f << " vs " << v;
    ASSERT_TRUE(close(f, interpreted(b, p, gi), scale, 1e-14)) << "row " << row;
    ASSERT_EQ(zanevaluatef(1, p.data()), f) << "row " << row;
    ASSERT_EQ(g, gi) << "row " << row;
    for (std::size_t j = 0; j < p.size(); ++j)
      ASSERT_TRUE(close(g[j], exact[j], scale, 1e-14)) << "row " << row << " d" << j;
  }
  EXPECT_GE(overhalves, 90);   // the rows do exercise the sums over halves
}

// ---- Property: random sums of products ------------------------------------------------------

/// A random term over kVars variables: products, constant factors, negations, exp.
ExprP randomterm(std::mt19937& rng) {
  std::uniform_int_distribution<int> v(1, kVars), kind(0, 6);
  static constexpr double kCoef[] = {2.0, -0.5, 3.25, -1.0, 1.0};
  const double c = kCoef[std::uniform_int_distribution<int>(0, 4)(rng)];
  switch (kind(rng)) {
    case 0: return mul(num(c), x(v(rng)));
    case 1: return mul(mul(x(v(rng)), x(v(rng))), num(c));
    case 2: return un('n', mul(x(v(rng)), x(v(rng))));
    case 3: return mul(un('e', x(v(rng))), x(v(rng)));
    case 4: return x(v(rng));
    case 5: return mul(num(c), mul(x(v(rng)), x(v(rng))));
    default: return mul(x(v(rng)), x(v(rng)));
  }
}

TEST_F(Fused, RandomSumsAgreeWithTreeAndInterpreter) {
  std::mt19937 rng(20261216);
  for (int row = 0; row < 150; ++row) {
    const int n = std::uniform_int_distribution<int>(1, 60)(rng);
    ExprP sum = randomterm(rng);
    for (int k = 1; k < n; ++k) {
      const bool minus = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
      const bool nest = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
      ExprP term = nest ? add(randomterm(rng), randomterm(rng)) : randomterm(rng);
      sum = minus ? sub(std::move(sum), std::move(term)) : add(std::move(sum), std::move(term));
    }
    Built b = build(*sum);
    simplify(b, kVars);
    install(1, b);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<double> p(kVars);
    for (double& pj : p) pj = u(rng);
    std::vector<double> exact, g, gi;
    const double v = treevalue(*sum, p, &exact);
    const double f = valuegrad(1, kVars, p, g);
    const double fi = interpreted(b, p, gi);
    const double scale = 100.0 * n;   // terms are of order at most e^2 * 2
    ASSERT_TRUE(close(f, v, scale, 1e-13)) << "row " << row << ": " << f << " vs " << v;
    ASSERT_TRUE(close(f, fi, scale, 1e-14)) << "row " << row;
    for (std::size_t j = 0; j < p.size(); ++j) {
      ASSERT_TRUE(close(g[j], exact[j], scale, 1e-13)) << "row " << row << " d" << j;
      ASSERT_TRUE(close(g[j], gi[j], scale, 1e-14)) << "row " << row << " d" << j;
    }
  }
}

}  // namespace
