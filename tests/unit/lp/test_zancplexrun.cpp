// The program with the run-time loaded LP library: the default name that does not load, a
// library that lacks an entry point (both fall back to Clp and Cbc with the two lines on the
// screen and solve the model), and a complete library whose environment cannot be opened
// (the run stops with exit status 1 and the library's error text).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_files.h"
#include "knapsack_model.h"

namespace {

namespace fs = std::filesystem;

const char* const kFallback =
    " Unable to find/open CPLEX.\n Changing option LPSol to 8 (CLP) and continuing.\n";

// The knapsack model with the library named in its options; optimum -12.25.
std::string model(const std::string& library) {
  std::string options = "OPTIONS {\n  summary: 0;\n  results: 0;\n  times: 0;\n";
  if (!library.empty()) options += "  cplexlibname: \"" + library + "\";\n";
  return options + "}\n" + lptest::kKnapsackBody;
}

class CplexRun : public ::testing::Test {
 protected:
  void SetUp() override { dir = e2e::test_scratch_dir("zancplexrun-"); }
  void TearDown() override { fs::remove_all(dir); }
  e2e::Outcome runwith(const std::string& library) {
    std::ofstream(dir / "m.zan") << model(library);
    return e2e::run_binary(dir, {"m.zan"});
  }
  fs::path dir;
};

TEST_F(CplexRun, WithoutTheLibraryTheRunGoesOnWithClp) {
  for (const std::string& library : {std::string(), std::string(ZAN_CPLEX_STUB440_PARTIAL)}) {
    const e2e::Outcome r = runwith(library);
    EXPECT_EQ(r.status, 0) << library;
    EXPECT_NE(r.out.find(kFallback), std::string::npos) << library << "\n" << r.out;
    EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-12.25"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << library;
  }
}

TEST_F(CplexRun, AnEnvironmentThatCannotBeOpenedStopsTheRun) {
  const e2e::Outcome r = runwith(ZAN_CPLEX_STUB440);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Could not open CPLEX environment.\n"
            "CPLEX Error  1: stand-in library without an environment.\n"
            "Execution will now stop.\n");
  EXPECT_EQ(r.out.find("Unable to find/open CPLEX."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "options"));  // the run's options file is removed
}

}  // namespace
