/*
 * Tests how a single option is read by name, and how option values are then adjusted to the
 * problem. zanoneoption_ gives the built-in default unless the options file holds a valid name and
 * number pair for it; between zanoptionsfileload and zanoptionsfiledrop the loaded contents stand
 * in for the file. The last tests set problem dimensions in the globals zanspace and
 * zannlpcore::s, run zannlpoptions_ and look at the options it rewrote in zanspace.
 */
#include <gtest/gtest.h>

#include <string>

#include "option_test_util.h"

namespace {

using zantest::OptionTest;

class ByName : public OptionTest {
 protected:
  // An empty text means no file at all and passes an empty path. The value starts as passed, so a
  // name that is not recognised gives it back, and -777 stands out from the defaults tested here.
  // Reading must also print nothing.
  double get(const std::string& file, const std::string& name, double passed = -777) {
    const std::string path = file.empty() ? std::string() : optionsFile(file);
    double v = passed;
    auto out = zantest::screenOf([&] { zanoneoption_(path, name, v); });
    EXPECT_TRUE(out.empty()) << name;
    return v;
  }
};

struct DefaultCase {
  const char* name;
  double value;
};

// The comparison is exact. The profra value is 0.67 rounded to single precision and widened to
// double, so writing 0.67 here would fail.
const DefaultCase kBuiltin[] = {
    {"multrel", 4},   {"cvxrel", 4},      {"infinity", 1e51},     {"citdo", 1},
    {"noutiter", 4},  {"ppdo", 19},       {"bpint", 5},           {"crdo", 2},
    {"debug", 0},     {"maxpretime", -1}, {"absintfeastol", 1e-5}, {"mipignoreinfeas", 0},
    {"dobid", 0},     {"zero", 0x1p-55},  {"profra", 0.670000016689300537109375},
};

TEST_F(ByName, BuiltinDefaultsWithoutFile) {
  for (const DefaultCase& c : kBuiltin) EXPECT_EQ(get("", c.name), c.value) << c.name;
  for (const DefaultCase& c : kBuiltin)
    EXPECT_EQ(get("epsa 1\n", c.name), c.value) << c.name;   // a file that does not set it
}

// These two are read from zanspace and not from the table of defaults: citdo is 1 by default but
// gives 0 here.
TEST_F(ByName, KeptLogicalsGiveTheirCurrentValue) {
  zanspace.citdo = false;
  zanspace.rbt = true;
  EXPECT_EQ(get("", "citdo"), 0);
  EXPECT_EQ(get("", "rbt"), 1);
}

// A name outside the option table leaves the argument alone, even when the file has a line for it.
TEST_F(ByName, UnknownNamesAreLeftAsPassed) {
  EXPECT_EQ(get("douprel 5\n", "douprel", 3.5), 3.5);
  EXPECT_EQ(get("nosuch 5\n", "nosuch", 3.5), 3.5);
  EXPECT_EQ(get("", "cplexlibname", 2), 2);
}

// The default of bilrel is 4, so a row expecting 4 after a line with another number shows that the
// line was not taken.
struct FileCase {
  const char* name;
  const char* file;
  const char* option;
  double value;
};

// Names and numbers are items separated by blanks, commas or line ends, so a number may follow on
// the next line, while bilrel=0 is one unknown name. A name followed by another name gets no
// value: in "multrel", "bilrel 2" the first keeps its default 4 and the second still gets 2. Items
// are cut to 16 characters, which turns mipmaxnodethreshXYZ into mipmaxnodethresh.
const FileCase kFiles[] = {
    {"last_line_wins", "bilrel 0\nbilrel 4\n", "bilrel", 4},
    {"front_end_form", "maxtime         100\nnoutiter         2\n", "noutiter", 2},
    {"case_folded", "BilRel 2\n", "bilrel", 2},
    {"padded_name", "bilrel 2\n", "bilrel          ", 2},
    {"comma_separated", "bilrel,2\n", "bilrel", 2},
    {"rest_of_line_ignored", "bilrel 2 3 4\n", "bilrel", 2},
    {"number_on_next_line", "bilrel\n  3\n", "bilrel", 3},
    {"comment_after_blanks", "   #bilrel 0\n", "bilrel", 4},
    {"comment_bang", "!bilrel 0\n*bilrel 1\n", "bilrel", 4},
    {"equals_joins_into_one_name", "bilrel=0\n", "bilrel", 4},
    {"colon_joins_into_one_name", "bilrel:0\n", "bilrel", 4},
    {"bad_number_keeps_earlier", "bilrel 2\nbilrel x\n", "bilrel", 2},
    {"bad_number_then_later_line", "bilrel 2\nbilrel x\nbilrel 3\n", "bilrel", 3},
    {"fortran_exponent", "infinity 1d30\n", "infinity", 1e30},
    {"not_range_checked", "absintfeastol 0.7\n", "absintfeastol", 0.7},
    {"internal_name_read", "debug 12\n", "debug", 12},
    {"logical_as_number", "newcvxcuts 0.4\n", "newcvxcuts", 0.4},
    {"long_item_cut_to_16", "mipmaxnodethreshXYZ 7\n", "mipmaxnodethresh", 7},
    {"malformed_name_line_keeps_next", "bilrel=0\nbilrel 2\n", "bilrel", 2},
    {"lone_name_does_not_take_next_name", "multrel\nbilrel 2\n", "bilrel", 2},
    {"lone_name_does_not_get_next_value", "multrel\nbilrel 2\n", "multrel", 4},
    {"last_line_without_newline", "bilrel 1", "bilrel", 1},
};

class ByNameFile : public ByName, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ByNameFile, ReadsTheLastMatchingPair) {
  const FileCase& c = GetParam();
  EXPECT_EQ(get(c.file, c.option), c.value);
}

// The file is overwritten after loading with values of 9, which no row expects, so a second read
// of the file would be noticed.
TEST_P(ByNameFile, BuildsReadingOnceGiveTheSameValue) {
  const FileCase& c = GetParam();
  const std::string path = optionsFile(c.file);
  zanoptionsfileload(path);
  optionsFile("bilrel 9\nnoutiter 9\n");   // what the build read stays in force
  double v = -777;
  zanoneoption_(path, c.option, v);
  EXPECT_EQ(v, c.value);
  // Without the drop the loaded contents would stay in force for later reads of the same path.
  zanoptionsfiledrop();
}

INSTANTIATE_TEST_SUITE_P(Options, ByNameFile, ::testing::ValuesIn(kFiles),
                         [](const auto& i) { return std::string(i.param.name); });

// Reading does not test the range, so 0.7 arrives unchanged; the separate check puts the default
// 1e-5 in its place. The 13 is the length of the name.
TEST_F(ByName, BuildReadersCheckSilently) {
  double v = get("absintfeastol 0.7\n", "absintfeastol");
  auto out = zantest::screenOf([&] { zanoptcheck_(13, "absintfeastol", v, 0); });
  EXPECT_EQ(v, 1e-5);
  EXPECT_TRUE(out.empty());
}

// The file goes from 0 to 2 to 3 while the loaded contents lag behind: 0 is given until the next
// load, then 2, and 3 once they are dropped and the file is read directly.
TEST_F(ByName, EachBuildReadsTheFileAsItIsThen) {
  const std::string path = optionsFile("bilrel 0\n");
  zanoptionsfileload(path);
  optionsFile("bilrel 2\n");
  EXPECT_EQ(get("", "bilrel", 0), 4);   // no file: the default, whatever was loaded
  double v = 0;
  zanoneoption_(path, "bilrel", v);
  EXPECT_EQ(v, 0);
  zanoneoption_(dir_.file("other"), "bilrel", v);   // another file is read as it stands
  EXPECT_EQ(v, 4);
  zanoptionsfileload(path);   // the next build reads the file anew
  zanoneoption_(path, "bilrel", v);
  EXPECT_EQ(v, 2);
  zanoptionsfiledrop();
  optionsFile("bilrel 3\n");
  zanoneoption_(path, "bilrel", v);
  EXPECT_EQ(v, 3);
}

TEST_F(ByName, MissingFileGivesDefaults) {
  // Starting from 0 shows that the 4 was written by the call and not left over.
  double v = 0;
  zanoneoption_(dir_.file("missing"), "bilrel", v);
  EXPECT_EQ(v, 4);
}

// True means that the nearest integer is 1: 0.5 is the first value that counts and 1.5 the first
// that no longer does. Other nonzero values, such as -1 or 1.7, are false.
TEST(LogicalConversion, RoundsToOne) {
  EXPECT_FALSE(zanval2logical_(0.4));
  EXPECT_TRUE(zanval2logical_(0.5));
  EXPECT_TRUE(zanval2logical_(0.6));
  EXPECT_TRUE(zanval2logical_(1.49));
  EXPECT_FALSE(zanval2logical_(1.5));
  EXPECT_FALSE(zanval2logical_(1.7));
  EXPECT_FALSE(zanval2logical_(-1));
  EXPECT_EQ(zanlogical2val_(true), 1);
  EXPECT_EQ(zanlogical2val_(false), 0);
}

// The second argument is an upper bound and may exceed the length of the string. Bytes outside A
// to Z stay as they are, as do the trailing blanks.
TEST(LowerCase, OnlyLettersUpToTheLastNonBlank) {
  std::string s = "MaxTime#Ä  ";
  zanlowchar_(s, 100);
  EXPECT_EQ(s, "maxtime#Ä  ");
  std::string t = "ABCDEF";
  zanlowchar_(t, 3);
  EXPECT_EQ(t, "abcDEF");
}

// Options of a problem without logarithm, power, monomial or bilinear terms, and the families
// whose assembly reported nothing.
struct NlpCase {
  // The first four numbers are the input, two problem dimensions and two options; the want fields
  // are the values after the adjustment.
  const char* name;
  int numint, mbil, numbranch, prelpdo;
  int wantNumbranch, wantPrelpdo, wantNumloc, wantDolocal;
};

// Without nonlinear terms numbranch is held within 0 to numint, and -1 becomes numint. For
// prelpdo, 0 and 2 stay, while 1, 3 and -5 become -numint, here -3. Without integers as well,
// local search is switched off. One bilinear term is enough to leave all four options alone.
const NlpCase kNlp[] = {
    {"linear_integers_default", 3, 0, -1, 0, 3, 0, -2, 1},
    {"linear_numbranch_above_numint", 3, 0, 7, 1, 3, -3, -2, 1},
    {"linear_numbranch_kept_inside", 3, 0, 2, 3, 2, -3, -2, 1},
    {"linear_prelpdo_below_minus_numint", 3, 0, 2, -5, 2, -3, -2, 1},
    {"linear_prelpdo_two_kept", 3, 0, 2, 2, 2, 2, -2, 1},
    {"linear_no_integers_no_local_search", 0, 0, -1, 0, 0, 0, 0, 0},
    {"bilinear_terms_untouched", 0, 1, -1, 1, -1, 1, -2, 1},
};

class NoNonlinearTerms : public OptionTest, public ::testing::WithParamInterface<NlpCase> {};

TEST_P(NoNonlinearTerms, LimitsBranchingAndLocalSearch) {
  const NlpCase& c = GetParam();
  zanspace.numint = c.numint;
  zanspace.mbil = c.mbil;
  zanspace.numbranch = c.numbranch;
  zanspace.prelpdo = c.prelpdo;
  zannlpoptions_();
  EXPECT_EQ(zanspace.numbranch, c.wantNumbranch);
  EXPECT_EQ(zanspace.prelpdo, c.wantPrelpdo);
  EXPECT_EQ(zanspace.numloc, c.wantNumloc);
  EXPECT_EQ(zanspace.dolocal, c.wantDolocal);
}

INSTANTIATE_TEST_SUITE_P(Options, NoNonlinearTerms, ::testing::ValuesIn(kNlp),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(OptionTest, FamiliesThatAssembledNothingAreSwitchedOff) {
  // One bilinear term keeps the problem out of the branch for linear ones, so what changes below
  // comes from the counts in zannlpcore::s. Just mbilcut is nonzero, so bilrel alone survives.
  zanspace.mbil = 1;
  zannlpcore::s.mbilcut = 3;
  zannlpoptions_();
  EXPECT_EQ(zanspace.multrel, 0);
  EXPECT_EQ(zanspace.cvxrel, 0);
  EXPECT_EQ(zanspace.cvxbt, 0);
  EXPECT_EQ(zanspace.ldenv, 0);
  EXPECT_EQ(zanspace.bilrel, 4);
  EXPECT_EQ(zanspace.miprel, 0);
  zannlpcore::ZanDimensions& d = zannlpcore::s;
  d.mmultcut = d.mcvxcut = d.menvcut = d.mmipcut = 1;
  // The first pass has overwritten the options with 0 and a later pass does not bring them back,
  // so they are reset before the new counts are tried.
  zanoptionsreset_();
  zannlpoptions_();
  EXPECT_EQ(zanspace.multrel + zanspace.cvxrel + zanspace.ldenv + zanspace.miprel, 16);
  EXPECT_EQ(zanspace.cvxbt, 1);
}

// cvxrel 0 in the model: the convex assembly does not run; the solver start's reset gives
// cvxrel 4 and cvxbt 1 back, and the second pass switches both off again.
TEST_F(OptionTest, SwitchedOffFamilyStaysOffAfterTheReset) {
  zanspace.mbil = 1;
  zannlpcore::s.mcvxcut = 0;
  // The decision rests on the counts in zannlpcore::s, which the option reset leaves alone; that
  // is why a second pass reaches the same result.
  zannlpoptions_();
  zantest::screenOf([&] { zanoptions_(optionsFile("cvxrel         0\n")); });
  EXPECT_EQ(zanspace.cvxrel, 4);
  EXPECT_EQ(zanspace.cvxbt, 1);
  zannlpoptions_();
  EXPECT_EQ(zanspace.cvxrel, 0);
  EXPECT_EQ(zanspace.cvxbt, 0);
}

}  // namespace
