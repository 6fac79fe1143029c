// The convex items the assembly recognises in the small models of these shapes, as the debug
// dump of the items shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_harness.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

std::string modelText(const std::string& name) {
  std::ifstream f(std::filesystem::path(ZANTRO_MODELS) / (name + ".zan"));
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct ModelCase {
  const char* model;
  int group;   // the group of the item the model's shape must give; kNone: no item at all
};

constexpr int kNone = -9;

// (x + 1)*(x - 1) has no linear term, and an affine product without one is left to the
// bilinear rows; (2x + 1)*(3x - 4) and (2x + 1)/(x + 1) are affine items.
const ModelCase kModels[] = {{"cvx_n1", 2}, {"cvx_n2", 3},  {"cvx_n3", 1}, {"cvx_n4", kNone},
                             {"cvx_n5", 4}, {"cvx_n6", 6}, {"cvx_n7", 6}, {"cvx_n8", 6}};

class CvxModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CvxModel, DumpShowsTheRecognisedGroup) {
  const ModelCase& c = GetParam();
  std::string dump;
  std::vector<int> groups;
  const bool ran = searchmodel::runinside(modelText(c.model), [&](searchmodel::Problem&) {
    for (const zancvxstruct::ZanCvxItem& it : zancvxstruct::cx) groups.push_back(it.group);
    zanio::startcapture(zanspace.dout);
    zancvxprintdata_();
    dump = zanio::endcapture(zanspace.dout);
    zancvxfree_();   // the wrapped entry ends before the release of the run
  });
  ASSERT_TRUE(ran);
  if (c.group == kNone) {
    EXPECT_TRUE(groups.empty()) << dump;
    EXPECT_NE(dump.find(">>> convex items:           0"), std::string::npos) << dump;
    return;
  }
  EXPECT_NE(std::find(groups.begin(), groups.end(), c.group), groups.end()) << dump;
  const std::string line = "group" + std::string(12 - std::to_string(c.group).size(), ' ') +
                           std::to_string(c.group);
  EXPECT_NE(dump.find(line), std::string::npos) << dump;
}

INSTANTIATE_TEST_SUITE_P(Models, CvxModel, ::testing::ValuesIn(kModels),
                         [](const auto& i) { return std::string(i.param.model); });

// A convex block of a constraint row, in the relaxation the solver receives: its terms are
// found at their positions, its static row follows the constraint rows with the least value
// -4/3 of x^2 + xy + y^2 - 2x, and the range rows bound the ellipsoid the row allows.
TEST(CvxQuadModel, BlockOfAConstraintRowInTheSolversRelaxation) {
  const char* text =
      "OPTIONS { lpsol: 8; maxtime: 20; }\n"
      "VARIABLES x, y;\n"
      "EQUATIONS e1;\n"
      "LOWER_BOUNDS { x: -5; y: -5; }\n"
      "UPPER_BOUNDS { x: 5; y: 5; }\n"
      "e1: x^2 + x*y + y^2 - 2*x <= 5;\n"
      "OBJ: minimize x - y;\n";
  const bool ran = searchmodel::runinside(text, [&](searchmodel::Problem& p) {
    using zancvxstruct::cvx;
    const ZanSpace& z = zanspace;
    ASSERT_EQ(cvx.nquad, 1);
    ASSERT_EQ(cvx.nstatq, 1);
    const zancvxstruct::ZanCvxQuad& q = zancvxstruct::quad[0];
    for (int t = 1; t <= q.nterms; ++t) {
      const int col = z.jalin(q.lin(t));
      EXPECT_GT(col, z.norig);
      EXPECT_EQ(z.alin(q.lin(t)), q.coef(t));
      const int kind = z.nlinvar(col) % 10;
      EXPECT_TRUE(kind == 3 || kind == 4) << kind;
    }
    const int mlin = zannlpcore::s.mlin;
    bool found = false;
    for (int r = 1; r < mlin; ++r)
      if (std::fabs(z.lrlin(r) + 4.0 / 3) < 1e-9) found = true;
    EXPECT_TRUE(found);
    zancvxreset_();
    zancvxqdrd_(z.norig, p.n, z.alin, z.ialin, z.jalin, mlin, z.lrlin, z.urlin, p.xlo, p.xup,
                z.nlinvar, z.infinity);
    EXPECT_EQ(z.mquad, 2);
    zancvxfree_();
  });
  ASSERT_TRUE(ran);
}

}  // namespace
