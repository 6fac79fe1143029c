// Identified relations between the auxiliaries of proportional definition rows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "relax_test_util.h"

namespace {

using relaxtest::Form;
using relaxtest::Row;

// Checks that definition rows with proportional coefficients on the original columns yield a
// linear relation between their auxiliaries, column i = c1 * column j + c2. Each case runs a small
// form through preprocess and compares the relations left in the global zanspace with the expected
// list, in order. A separate test calls zanidmultalin_ directly and evaluates its relation at
// sample points.
struct Relation {
  int i, j;
  double c1, c2;
};

struct RelCase {
  std::string name;
  Form form;
  // Columns 1 to norig are original variables; those from norig + 1 to n are auxiliaries.
  int n, norig;
  std::vector<Relation> want;
};

void PrintTo(const RelCase& c, std::ostream* os) { *os << c.name; }

std::vector<RelCase> cases() {
  // x1, x2 original (columns 1, 2); auxiliaries from column 3 on.
  const Row obj{{{1, 1.0}}, 0, 0};
  // A trailing 4 marks a definition row. In the first case x3 = 2*x1 + 4*x2 - 1 and x4 = x1 +
  // 2*x2, so x4 = 0.5*x3 + 0.5. In the last one x3 = -2 and x4 = -5 are constants, which gives c1
  // = 0 and c2 = -5.
  return {
      {"proportional_pair",
       Form{Row{{{1, 2.0}, {2, 4.0}, {3, -1.0}}, 1.0, 1.0, 4},
            Row{{{1, 1.0}, {2, 2.0}, {4, -1.0}}, 0.0, 0.0, 4}, obj},
       4, 2, {{4, 3, 0.5, 0.5}}},
      {"three_rows_relate_to_the_first",
       Form{Row{{{1, 1.0}, {2, 1.0}, {3, -1.0}}, 0.0, 0.0, 4},
            Row{{{1, 2.0}, {2, 2.0}, {4, -1.0}}, 1.0, 1.0, 4},
            Row{{{1, 3.0}, {2, 3.0}, {5, -1.0}}, 2.0, 2.0, 4}, obj},
       5, 2, {{4, 3, 2.0, -1.0}, {5, 3, 3.0, -2.0}}},
      {"different_ratio_no_relation",
       Form{Row{{{1, 1.0}, {2, 1.0}, {3, -1.0}}, 0.0, 0.0, 4},
            Row{{{1, 1.0}, {2, 2.0}, {4, -1.0}}, 0.0, 0.0, 4}, obj},
       4, 2, {}},
      {"different_columns_no_relation",
       Form{Row{{{1, 1.0}, {3, -1.0}}, 0.0, 0.0, 4}, Row{{{2, 1.0}, {4, -1.0}}, 0.0, 0.0, 4},
            obj},
       4, 2, {}},
      {"ordinary_rows_ignored",
       Form{Row{{{1, 1.0}, {2, 1.0}, {3, -1.0}}, 0.0, 0.0, 4},
            Row{{{1, 2.0}, {2, 2.0}, {3, 1.0}}, 0.0, 0.0}, obj},
       3, 2, {}},
      {"auxiliary_only_rows_fix_both",
       Form{Row{{{3, -1.0}}, 2.0, 2.0, 4}, Row{{{4, -1.0}}, 5.0, 5.0, 4}, obj}, 4, 2,
       {{4, 3, 0.0, -5.0}}},
  };
}

class Relations : public ::testing::TestWithParam<RelCase> {
 protected:
  // The relations live in global state, so those of one case would otherwise be counted in the
  // next.
  void SetUp() override { relaxtest::resetState(); }
};

TEST_P(Relations, RecordsProportionalDefinitions) {
  RelCase c = GetParam();
  c.form.preprocess(c.n, c.norig);
  const ZanSpace& z = zanspace;
  // Stops here on a mismatch, since the loop below indexes want by the recorded count.
  ASSERT_EQ(z.multnr, static_cast<int>(c.want.size()));
  for (int k = 1; k <= z.multnr; ++k) {
    const Relation& r = c.want[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(z.multi(k), r.i);
    EXPECT_EQ(z.multj(k), r.j);
    EXPECT_DOUBLE_EQ(z.multc1(k), r.c1);
    EXPECT_DOUBLE_EQ(z.multc2(k), r.c2);
  }
}

INSTANTIATE_TEST_SUITE_P(Zanidmultalin, Relations, ::testing::ValuesIn(cases()),
                         [](const auto& i) { return i.param.name; });

// At any point where the definitions hold, the relation holds too.
TEST(RelationValidity, HoldsWhereTheDefinitionsHold) {
  relaxtest::resetState();
  Form f{Row{{{1, 2.0}, {2, 4.0}, {3, -1.0}}, 1.0, 1.0, 4},
         Row{{{1, 1.0}, {2, 2.0}, {4, -1.0}}, 0.0, 0.0, 4}, Row{{{1, 1.0}}, 0, 0}};
  zanidmultalin_(f.a.data(), f.ia.data(), f.ja.data(), f.mlin, 4, 2, f.lr.data(),
                 f.eqtype.data());
  ASSERT_EQ(zanspace.multnr, 1);
  for (double x1 : {-3.0, 0.0, 2.5})
    for (double x2 : {-1.0, 4.0}) {
      // At x1 = 2.5, x2 = 4 this gives w1 = 20 and w2 = 10.5, which is 0.5 * 20 + 0.5.
      const double w1 = 2 * x1 + 4 * x2 - 1, w2 = x1 + 2 * x2;
      EXPECT_NEAR(w2, zanspace.multc1(1) * w1 + zanspace.multc2(1), 1e-12);
    }
}

}  // namespace
