// The convex items the assembly recognises in the small models of these shapes, as the debug
// dump of the items shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_harness.h"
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

}  // namespace
