// Model options: list records, front-end copies, string options and the options file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fe_harness.h"
#include "frontend/zanoptions.h"

namespace {

// Checks how model options are recorded, mirrored and written out. Setting a numeric option makes
// a list record and also updates a global copy; link_opt chains the records, set_options installs
// the chain as opt_main, and write_options writes it to a file whose name is kept in
// zanoptionsfile. These globals outlive a test, so the fixture resets the front end before and
// after each one. File names are relative to a scratch directory entered for each test.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
  }
  void TearDown() override { zanfrontendreset(); }
  // The name is handed over in a local buffer that is gone on return, so the record must hold a
  // name of its own.
  static zanoption* line(const char* name, double v) {
    std::string n = name;
    return make_r_opt(n.data(), v);
  }
};

TEST_F(Options, NameLowerCasedAndMaxtimeCopied) {
  zanoption* o = line("Maxtime", 60);
  EXPECT_STREQ(o->name, "maxtime");
  EXPECT_EQ(o->kind, 0);
  EXPECT_EQ(o->value.r, 60);
  EXPECT_EQ(maxtime, 60);
}

// The two conversions differ: 7.6 becomes 8 in the record but 7 in the global copy.
TEST_F(Options, IntegerOptionRoundedInRecordTruncatedInCopy) {
  zanoption* o = line("lpsol", 7.6);
  EXPECT_EQ(o->kind, 1);
  EXPECT_EQ(o->value.i, 8);
  EXPECT_EQ(lpsol, 7);
}

// Converting a double outside the int range is undefined in C++, so the value has to be clamped
// first, to the largest or the smallest int.
TEST_F(Options, HugeValueSaturatesInsteadOfOverflowing) {
  zanoption* o = line("numsol", 1e300);
  EXPECT_EQ(o->value.i, 2147483647);
  line("prlevel", -1e300);
  EXPECT_EQ(prlevel, -2147483647 - 1);
}

TEST_F(Options, TimesZeroOnlyClearsTheTimeFile) {
  line("times", 1);
  EXPECT_EQ(createtimefile, 1);
  line("times", 0);
  EXPECT_EQ(createtimefile, 0);
  // Setting 1 does not switch the flag back on once a 0 has cleared it.
  line("times", 1);
  EXPECT_EQ(createtimefile, 0);
}

// The record's kind follows the function that is called, not the name, and the global copy is
// still set.
TEST_F(Options, IntegerRecordForRealNameThroughMakeIOpt) {
  std::string n = "maxtime";
  zanoption* o = make_i_opt(n.data(), 9);
  EXPECT_EQ(o->kind, 1);
  EXPECT_EQ(o->value.i, 9);
  EXPECT_EQ(maxtime, 9);
}

TEST_F(Options, ExactlyTheFortyRealNames) {
  const char* reals[] = {"basfra", "isoltol", "contol", "boxtol", "convexratio", "bpint", "fraint",
      "minint", "epsa", "epsr", "habstol", "hreltol", "prtimefreq", "blksize", "absconfeastol",
      "relconfeastol", "absintfeastol", "relintfeastol", "inttol", "maxtime", "maxpretime",
      "postabstol", "postreltol", "profra", "realopt1", "realopt2", "realopt3", "realopt4",
      "realopt5", "deltat", "deltaa", "deltar", "mipabsgap", "miprelgap", "prowinratio",
      "redabstol", "redreltol", "zero", "infinity", "cutoff"};
  for (const char* r : reals) EXPECT_EQ(isintegeroption(r), 0) << r;
  // Every name outside the list counts as an integer option, even a near miss. The match is
  // case-sensitive, so a name must be lower-cased before it is looked up.
  for (const char* i : {"lpsol", "numsol", "results", "realopt6", "maxtim", "Maxtime"}) {
    EXPECT_EQ(isintegeroption(i), 1) << i;
  }
}

TEST_F(Options, StringOptionsAndDefaults) {
  setdefaultstringoptions();
  EXPECT_STREQ(iproname, "problem");
  EXPECT_STREQ(ioptfname, "options");
  EXPECT_STREQ(isumfname, "sum.lst");
  EXPECT_STREQ(iresfname, "res.lst");
  EXPECT_STREQ(itimfname, "tim.lst");
  EXPECT_STREQ(cplexlibname, "libcplex.dylib");
  EXPECT_STREQ(controlinfo, "No Control File\n");
  EXPECT_STREQ(extnlpsolver, "");
  // String option names are matched in any case. A numeric name given as a string is ignored:
  // maxtime keeps 1200 and no record is listed.
  std::string n = "ProName", bad = "maxtime";
  make_s_opt(n.data(), "mine");
  make_s_opt(bad.data(), "60");
  EXPECT_STREQ(iproname, "mine");
  EXPECT_EQ(maxtime, 1200);
  EXPECT_EQ(opt_main, nullptr);
}

// Records are appended, a null record leaves the list as it is, and a repeated name stays as a
// second record, so both epsr values survive in order.
TEST_F(Options, ListKeepsBlockOrder) {
  zanoption* list = link_opt(nullptr, line("epsr", 0.01));
  list = link_opt(list, line("numsol", 10));
  list = link_opt(list, nullptr);
  list = link_opt(list, line("epsr", 0.02));
  set_options(list);
  ASSERT_NE(opt_main, nullptr);
  EXPECT_STREQ(opt_main->name, "epsr");
  EXPECT_STREQ(opt_main->next->name, "numsol");
  EXPECT_EQ(opt_main->next->next->value.r, 0.02);
  EXPECT_EQ(opt_main->next->next->next, nullptr);
}

TEST_F(Options, FileWrittenPrivatelyWithFormats) {
  std::filesystem::path here = std::filesystem::current_path();
  zanoption* list = link_opt(nullptr, line("epsr", 0.01));
  list = link_opt(list, line("numsol", 10));
  list = link_opt(list, line("results", 0));
  set_options(list);
  setdefaultstringoptions();
  ASSERT_EQ(write_options(1), 0);
  ASSERT_FALSE(zanoptionsfile.empty());
  EXPECT_EQ(zanoptionsfile.rfind("zantro-options-", 0), 0U);
  EXPECT_FALSE(std::filesystem::exists(here / "options"));   // the model's name is not used
  EXPECT_EQ(read_file(zanoptionsfile),
            "epsr         0.01\nnumsol         10\nresults         0\n");
  struct stat st {};
  ASSERT_EQ(stat(zanoptionsfile.c_str(), &st), 0);
  // The mask keeps the permission bits: read and write for the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600U);
  EXPECT_EQ(yesres, 0);
}

// A real value keeps every digit the model gave: "%g" alone would write a cutoff of
// 1234564.5 as 1.23456e+06, below the model's value, and cut off points the model allows.
TEST_F(Options, RealValuesReadBackExactly) {
  // 0.1 stays short because it already reads back exactly, while 1.0 / 3.0 needs 17 digits.
  zanoption* list = link_opt(nullptr, line("cutoff", 1234564.5));
  list = link_opt(list, line("epsa", 0.1));
  list = link_opt(list, line("epsr", 1.0 / 3.0));
  set_options(list);
  setdefaultstringoptions();
  ASSERT_EQ(write_options(1), 0);
  EXPECT_EQ(read_file(zanoptionsfile),
            "cutoff         1234564.5\nepsa         0.1\nepsr         0.33333333333333331\n");
}

TEST_F(Options, ExistingFileOfOptionNameIsLeftAlone) {
  fetest::write_file("options", "keep me\n");
  fetest::write_file("model.zan", "precious\n");
  set_options(link_opt(nullptr, line("numsol", 2)));
  setdefaultstringoptions();
  // The option file name is pointed at an existing file, which neither the write nor the cleanup
  // at exit may touch.
  std::string n = "optname";
  make_s_opt(n.data(), "model.zan");
  ASSERT_EQ(write_options(1), 0);
  parserexitroutine(0, 0, nullptr, 0);   // the end of the run removes only its own file
  EXPECT_EQ(read_file("options"), "keep me\n");
  EXPECT_EQ(read_file("model.zan"), "precious\n");
  EXPECT_TRUE(zanoptionsfile.empty());
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

// A file cut short (here by a file size limit, as a full disk would) must not pass for the
// model's options. The limit leaves room for the message on standard error.
TEST_F(Options, LostTailOfTheFileIsAFailure) {
  zanoption* list = link_opt(nullptr, line("maximize", 1));
  for (int k = 0; k < 100; ++k) list = link_opt(list, line("epsa", 1e-7 + k * 1e-9));
  set_options(list);
  setdefaultstringoptions();
  // This runs in the child process of EXPECT_EXIT, so the limit and the ignored signal do not
  // reach the other tests. With SIGXFSZ ignored, a write past the limit fails with an error
  // instead of killing the process.
  const auto write_with_little_room = [] {
    struct rlimit some {};
    some.rlim_cur = some.rlim_max = 1000;   // the file needs about 2500 bytes
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &some);
    return write_options(1);
  };
  EXPECT_EXIT(std::exit(write_with_little_room()), ::testing::ExitedWithCode(1),
              "ZANTRO: Cannot write options file zantro-options-");
}

// With no records the message still names the default file, but nothing is created and
// zanoptionsfile stays empty.
TEST_F(Options, EmptyListWritesNoFileButReports) {
  setdefaultstringoptions();
  zanio::startcapture(zanio::kScreen);
  ASSERT_EQ(write_options(0), 0);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "\n Options in file options ");
  EXPECT_TRUE(zanoptionsfile.empty());
  EXPECT_EQ(yesres, 1);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

}  // namespace
