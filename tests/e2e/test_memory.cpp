// A model too large for the memory the run may use ends with "Out of Memory" and status 1,
// whichever allocation fails first: one of the parse's tables, the stop's own record after
// it, or one of the problem build's arrays.
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

/// A model of 100000 variables and one row of their 99999 products: some hundreds of MB to
/// parse and build, far beyond the limits below.
std::string large_model() {
  constexpr int kVariables = 100000;
  std::string names, terms;
  for (int i = 0; i < kVariables; ++i) {
    names += (i == 0 ? "x" : ", x") + std::to_string(i);
    if (i + 1 < kVariables) {
      terms += (i == 0 ? "x" : " + x") + std::to_string(i) + "*x" + std::to_string(i + 1);
    }
  }
  return "OPTIONS { maxtime: 60; prlevel: 0; }\nVARIABLES " + names + ";\nEQUATIONS e;\ne: " +
         terms + " <= 1;\nOBJ: minimize x0;\n";
}

class MemoryLimit : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir_ = e2e::test_scratch_dir("zan-e2e-mem-");
    std::ofstream(dir_ / "big.zan", std::ios::binary) << large_model();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(MemoryLimit, EndsWithOutOfMemory) {
  const rlim_t limit = static_cast<rlim_t>(GetParam()) << 20;
  e2e::Outcome r = e2e::run_binary(dir_, {"big.zan"}, [limit] {
    const struct rlimit rl{limit, limit};
    return setrlimit(RLIMIT_AS, &rl) == 0 ? 0 : 125;
  });
  EXPECT_EQ(r.status, 1) << r.err;
  // A failed allocation of the symbol tables or of the term lists says so first.
  const std::string last = "ZANTRO: Out of Memory\n";
  EXPECT_TRUE(r.err.size() >= last.size() &&
              r.err.compare(r.err.size() - last.size(), last.size(), last) == 0)
      << r.err;
  EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename().string().rfind("zantro-options-", 0), std::string::npos)
        << "options file left behind";
  }
}

// Megabytes of address space: the program and its libraries need about 70.
INSTANTIATE_TEST_SUITE_P(E2E, MemoryLimit, ::testing::Values(80, 100, 120, 140, 200),
                         [](const auto& i) { return std::to_string(i.param) + "_MB"; });

}  // namespace
