// The model snippets of the user guide (docs/*.md), each run as the guide says it runs. A
// snippet is a fenced block marked ```zan; the line before its fence is an HTML comment that
// says what the run gives:
//   <!-- run: status=3 err="zantro: syntax error on line 3\nZANTRO: Syntax error\n" -->
// or, for a piece of a model that does not run by itself, <!-- fragment -->. The checks:
//   status=N        the exit status (0 when not given)
//   err="..."       standard error, exactly ("" for none); errhas="..." a part of it
//   out="..."       the screen log, exactly; outhas="..." a part of it (may repeat)
//   objective=V     the objective value of the results file, within 1e-6 relative
//   modelstatus=N   field 9 of the time file; termstatus=N field 8
//   reshas="..."    a part of the results file; sumhas="..." of the summary file, timhas="..."
//                   of the time file
//   exists=F        a file the run leaves; absent=F a file it does not leave
//   args="..."      the command line after the program name; $M is the snippet's file
//   file=NAME       the snippet's file name (default model.zan)
// In quoted values \n stands for a line end, \t for a tab and \" for a quote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

struct Snippet {
  std::string where;  ///< guide file and line of the fence
  std::string text;   ///< the model
  std::vector<std::pair<std::string, std::string>> checks;
};

// A failing case names the snippet by its place in the guide.
void PrintTo(const Snippet& s, std::ostream* os) { *os << s.where; }

/// The key=value pairs of an annotation, quoted values unescaped.
std::vector<std::pair<std::string, std::string>> parseChecks(const std::string& s,
                                                             bool& ok) {
  std::vector<std::pair<std::string, std::string>> v;
  std::size_t i = 0;
  ok = true;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    const std::size_t eq = s.find('=', i);
    if (eq == std::string::npos) { ok = false; break; }
    const std::string key = s.substr(i, eq - i);
    std::string value;
    i = eq + 1;
    if (i < s.size() && s[i] == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          const char c = s[++i];
          value += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
          value += s[i];
        }
      }
      if (i >= s.size()) { ok = false; break; }
      ++i;
    } else {
      while (i < s.size() && s[i] != ' ') value += s[i++];
    }
    v.emplace_back(key, value);
  }
  return v;
}

/// Every ```zan block of the guide with its annotation; a block without one is reported
/// through an empty check list and a "missing" entry.
std::vector<Snippet> guideSnippets() {
  std::vector<Snippet> all;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(ZANTRO_DOCS))
    if (entry.path().extension() == ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::vector<std::string> lines = e2e::lines_of(e2e::slurp(f));
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] != "```zan") continue;
      Snippet s;
      s.where = f.filename().string();
      s.where += ':';
      s.where += std::to_string(k + 1);
      std::size_t j = k + 1;
      for (; j < lines.size() && lines[j] != "```"; ++j) {
        s.text += lines[j];
        s.text += '\n';
      }
      const std::string before = k > 0 ? lines[k - 1] : "";
      static const std::string kRun = "<!-- run:";
      bool ok = true;
      if (before == "<!-- fragment -->") {
        s.checks = {{"fragment", ""}};
      } else if (before.rfind(kRun, 0) == 0 && before.size() >= kRun.size() + 4 &&
                 before.compare(before.size() - 4, 4, " -->") == 0) {
        s.checks = parseChecks(before.substr(kRun.size(), before.size() - kRun.size() - 4), ok);
      }
      if (!ok || s.checks.empty()) s.checks = {{"missing", before}};
      all.push_back(s);
      k = j;
    }
  }
  return all;
}

class GuideSnippets : public ::testing::TestWithParam<Snippet> {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-guide-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(GuideSnippets, RunAsTheGuideSays) {
  const Snippet& s = GetParam();
  SCOPED_TRACE(s.where);
  std::string file = "model.zan";
  std::vector<std::string> args = {"$M"};
  for (const auto& [key, value] : s.checks) {
    ASSERT_NE(key, "missing") << "a zan block needs a run or fragment comment before it: "
                              << value;
    if (key == "fragment") return;
    if (key == "file") file = value;
    if (key == "args") args = e2e::words_of(value);
  }
  {
    std::ofstream out(dir_ / file, std::ios::binary);
    out << s.text;
  }
  for (std::string& a : args)
    if (a == "$M") a = file;
  const e2e::Outcome r = e2e::run_binary(dir_, args);
  int status = 0;
  for (const auto& [key, value] : s.checks) {
    if (key == "status") {
      status = std::stoi(value);
    } else if (key == "err") {
      EXPECT_EQ(r.err, value);
    } else if (key == "errhas") {
      EXPECT_NE(r.err.find(value), std::string::npos) << r.err;
    } else if (key == "out") {
      EXPECT_EQ(r.out, value);
    } else if (key == "outhas") {
      EXPECT_NE(r.out.find(value), std::string::npos) << "[" << value << "] in\n" << r.out;
    } else if (key == "reshas" || key == "sumhas" || key == "timhas") {
      const std::string text = e2e::slurp(dir_ / (key == "reshas"   ? "res.lst"
                                                  : key == "sumhas" ? "sum.lst"
                                                                    : "tim.lst"));
      EXPECT_NE(text.find(value), std::string::npos) << "[" << value << "] in\n" << text;
    } else if (key == "objective") {
      double v = 0;
      ASSERT_TRUE(e2e::reportedValue(dir_, v)) << r.out;
      const double want = std::stod(value);
      EXPECT_NEAR(v, want, 1e-6 * std::max(1.0, std::fabs(want)));
    } else if (key == "modelstatus" || key == "termstatus") {
      const std::vector<std::string> tim = e2e::words_of(e2e::slurp(dir_ / "tim.lst"));
      ASSERT_GE(tim.size(), 9U);
      EXPECT_EQ(tim[key == "modelstatus" ? 8 : 7], value) << e2e::slurp(dir_ / "tim.lst");
    } else if (key == "exists") {
      EXPECT_TRUE(fs::exists(dir_ / value)) << value;
    } else if (key == "absent") {
      EXPECT_FALSE(fs::exists(dir_ / value)) << value;
    } else {
      ASSERT_TRUE(key == "file" || key == "args") << "unknown check " << key;
    }
  }
  EXPECT_EQ(r.status, status) << r.err << r.out;
}

INSTANTIATE_TEST_SUITE_P(Docs, GuideSnippets, ::testing::ValuesIn(guideSnippets()),
                         [](const auto& i) {
                           std::string n = i.param.where;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
