// Exit routines and the numbered messages of the front end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanoptions.h"

namespace {

// Checks how the front end ends a run: the message it prints, the status it passes on, and what
// becomes of the options file and the time-file record. The exit routines report to a callback
// held in a global; the tests install one that throws fetest::Stop, so a stop unwinds to a catch
// block here instead of ending the test process. ProgramStop and the forked test go one level up
// and hand zanrunprogram a run function that throws. The state involved is global, so the fixtures
// reset the front end before setting their own values.
class ExitRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    global_zanexitcb = fetest::throwing_exit;
    progname = "zantro";
    zanlineno = 7;
  }
  void TearDown() override { zanfrontendreset(); }
};

struct MessageCase { const char* name; int severity, code; const char* err; int status; };
constexpr char kStop[] = "ZANTRO: Syntax error.  Execution will stop \n";
// Severity 1 stops with status 3; severities 0 and 2 print at most a warning and return. Code 4
// has no text, yet with severity 1 it still stops the run.
const MessageCase kMessages[] = {
    {"error_missing_colon", 1, 1, "ERROR: Possibly missing `:' in line 7\n", 3},
    {"warning_missing_semicolon", 0, 2, "WARNING: Possibly missing `;' in line 7\n", 0},
    {"error_missing_comma", 1, 3, "ERROR: Possibly missing `,' in line 7\n", 3},
    {"error_illegal_equation", 1, 5, "ERROR: Illegal equation in line 7\n", 3},
    {"error_illegal_variable", 1, 6, "ERROR: Illegal variable in line 7\n", 3},
    {"error_two_operators", 1, 7, "ERROR: Two consecutive operators found in line 7\n", 3},
    {"error_log", 1, 9, "ERROR: Logarithm of a non-positive number in line 7\n", 3},
    {"error_division", 1, 10, "ERROR: Division by zero in a constant expression in line 7\n", 3},
    {"error_not_finite", 1, 11, "ERROR: Constant expression is not a finite number in line 7\n", 3},
    {"error_long_identifier", 1, 12, "ERROR: Identifier longer than 255 characters in line 7\n", 3},
    {"error_unknown_code_stops_silently", 1, 4, "", 3},
    {"warning_unknown_code_prints_nothing", 0, 4, "", 0},
    {"other_severity_is_a_warning", 2, 6, "WARNING: Illegal variable in line 7\n", 0},
};

class ExecError : public ::testing::TestWithParam<MessageCase> {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    global_zanexitcb = fetest::throwing_exit;
    zanlineno = 7;
  }
};

TEST_P(ExecError, LineAndStop) {
  const MessageCase& c = GetParam();
  zanio::startcapture(zanio::kStderr);
  // Stays 0 when exec_error returns normally, which is the expected result for the warnings.
  int status = 0;
  try {
    exec_error(c.severity, c.code);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  std::string err = zanio::endcapture(zanio::kStderr);
  EXPECT_EQ(status, c.status);
  // The stop adds its own text after the numbered message. For severity 1 with code 4 the first
  // part is empty, so the whole expected output is kStop.
  EXPECT_EQ(err, std::string(c.err) + (c.status == 3 ? kStop : ""));
}

INSTANTIATE_TEST_SUITE_P(Frontend, ExecError, ::testing::ValuesIn(kMessages),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ExitRoutines, ParserMessages) {
  zanio::startcapture(zanio::kStderr);
  yyerror("syntax error");
  warning("odd", "thing");
  warning("odd", nullptr);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "zantro: syntax error on line 7\nzantro: odd thing on line 7\nzantro: odd on line 7\n");
}

TEST_F(ExitRoutines, SkipReturnsAtOnceAndStatusZeroReturns) {
  zanio::startcapture(zanio::kStderr);
  // The last argument 1 makes the routine return before it prints or reaches the exit callback; a
  // Stop thrown here would leave the test body uncaught. The next call has status 0, which prints
  // its message and still returns.
  parserexitroutine(3, 2, "not shown", 1);
  parserexitroutine(0, 0, "shown", 0);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), "ZANTRO: shown\n");
}

TEST_F(ExitRoutines, TimeFileRecordOnlyWhenEnabledAndNamed) {
  parserexitroutine(0, 2, nullptr, 0);   // no string defaults yet: no file name, no record
  EXPECT_FALSE(std::filesystem::exists("tim.lst"));
  setdefaultstringoptions();
  // A file name is set by now, so the flag alone has to hold back both calls that could create
  // tim.lst.
  createtimefile = 0;
  parserexitroutine(0, 2, nullptr, 0);
  zantimfileopen();
  EXPECT_FALSE(std::filesystem::exists("tim.lst"));
  createtimefile = 1;
  zantimfileopen();
  EXPECT_TRUE(std::filesystem::exists("tim.lst"));
}

TEST_F(ExitRoutines, StopRemovesOnlyTheRunsOptionsFile) {
  // This file was not made by the run. The stop must delete by the exact name the run recorded and
  // leave this one in place.
  fetest::write_file("options", "x\n");
  char name[] = "numsol";
  set_options(make_r_opt(name, 3));
  setdefaultstringoptions();
  ASSERT_EQ(write_options(1), 0);
  // Copied before the stop, because a stop also empties zanoptionsfile, as ProgramStop checks.
  std::string created = zanoptionsfile;
  ASSERT_TRUE(std::filesystem::exists(created));
  int status = 0;
  try {
    parserexitroutine(9, 3, "internal", 0);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 9);
  EXPECT_FALSE(std::filesystem::exists(created));
  EXPECT_TRUE(std::filesystem::exists("options"));
}

// ---- The program's stop on an exception that escapes the run ------------------------------

struct NotAStdException {};

struct EscapeCase {
  const char* name;
  void (*raise)();
  int status;
  const char* err;
  const char* time_status;   // of the time-file record
};

// The exit status and the status in the time-file record are separate values: a failed allocation
// exits with 1 but records 4, while the other cases use 9 for both.
const EscapeCase kEscapes[] = {
    {"negative_array_length",
     [] {
       // volatile hides the -1 from the compiler, so the length is checked at run time and throws
       // std::bad_array_new_length. That type derives from std::bad_alloc, so a handler for the
       // base class placed first would report Out of Memory instead.
       volatile int n = -1;
       delete[] new int[n];
     },
     9, "ZANTRO: Internal error: invalid array length\n", "9"},
    {"failed_allocation",
     [] {
       // The block is handed to an opaque store, so that an optimising build cannot elide
       // the allocation together with its delete.
       volatile std::size_t n = std::size_t{1} << 62;
       // With a 64-bit std::size_t, 2^62 bytes is still a legal array length, so the request
       // reaches the allocator and fails there with std::bad_alloc, unlike the case above.
       static char* volatile kept = nullptr;
       kept = new char[n];
       delete[] kept;
     },
     1, "ZANTRO: Out of Memory\n", "4"},
    {"library_exception", [] { throw std::out_of_range("vector::at"); }, 9,
     "ZANTRO: Internal error: vector::at\n", "9"},
    {"other_exception", [] { throw NotAStdException{}; }, 9,
     "ZANTRO: Internal error: unknown exception\n", "9"},
};

// throwing_run is passed as a plain function pointer and cannot capture the case, so the test
// hands it over through this global.
const EscapeCase* g_escape = nullptr;
std::string g_options_file;   // the options file the run had written when it threw

// A run that has written its options file and its first time-file record, as a run that
// reaches the problem build has, and then throws.
int throwing_run(int, char**, zanexitfn exitcb, zansubnlpfn) {
  global_zanexitcb = exitcb;
  setdefaultstringoptions();
  char name[] = "numsol";
  set_options(make_r_opt(name, 3));
  // A return of -1 matches no expected status, so a failed setup shows up as a test failure.
  if (write_options(1) != 0) return -1;
  g_options_file = zanoptionsfile;
  zantimfileopen();
  g_escape->raise();
  return 0;
}

/// The termination status of the time file's record (its eighth word).
std::string time_status() {
  std::ifstream f("tim.lst");
  std::vector<std::string> words;
  for (std::string w; f >> w;) words.push_back(w);
  // Fewer than eight words, or no file at all, give an empty string, which equals none of the
  // expected values.
  return words.size() >= 8 ? words[7] : "";
}

class ProgramStop : public ::testing::TestWithParam<EscapeCase> {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
  }
  void TearDown() override { zanfrontendreset(); }
};

TEST_P(ProgramStop, MessageStatusAndNoOptionsFile) {
  const EscapeCase& c = GetParam();
  g_escape = &c;
  char prog[] = "zantro";
  char model[] = "m.zan";
  char* argv[] = {prog, model, nullptr};
  zanio::startcapture(zanio::kStderr);
  int status = -1;
  try {
    // The status may come back as the return value or inside a Stop thrown by the exit callback;
    // both paths are accepted.
    status = zanrunprogram(2, argv, throwing_run, fetest::throwing_exit);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  const std::string err = zanio::endcapture(zanio::kStderr);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(err, c.err);
  // Guards the next check: an empty name does not exist either, so the removal check would pass
  // though nothing had been written.
  ASSERT_FALSE(g_options_file.empty());
  EXPECT_FALSE(std::filesystem::exists(g_options_file)) << "options file left behind";
  EXPECT_TRUE(zanoptionsfile.empty());
  EXPECT_EQ(time_status(), c.time_status);
}

INSTANTIATE_TEST_SUITE_P(Frontend, ProgramStop, ::testing::ValuesIn(kEscapes),
                         [](const auto& i) { return std::string(i.param.name); });

// A run that fills the memory up to the process's limit, as the tables of a model too large
// for the machine do, and then fails to allocate: the stop finds no memory for its own record
// and message either.
int exhausting_run(int, char**, zanexitfn exitcb, zansubnlpfn) {
  global_zanexitcb = exitcb;
  setdefaultstringoptions();
  char name[] = "numsol";
  set_options(make_r_opt(name, 3));
  if (write_options(1) != 0) return -1;
  zantimfileopen();
  void* chain = nullptr;   // every block is kept, linked through its first word
  // Starts at 1 MiB and halves the size each time malloc fails, which fills large gaps first and
  // then small ones. It ends at the size of a pointer because the link is stored in the block
  // itself, so the chain needs no memory of its own.
  for (std::size_t size = std::size_t{1} << 20; size >= sizeof(void*); size /= 2) {
    while (void* p = std::malloc(size)) {
      *static_cast<void**>(p) = chain;
      chain = p;
    }
  }
  // The blocks are not released while the exception unwinds, so the handler runs with the heap
  // still full.
  throw std::bad_alloc();
}

/// Address space the process has mapped, in bytes (0 when unknown).
std::size_t mapped_bytes() {
  // The first number in statm is the total mapped size in pages. If the file cannot be read, pages
  // stays 0.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(ProgramStopWithoutMemory, StillSaysOutOfMemoryAndRemovesTheOptionsFile) {
  fetest::enter_scratch_directory();
  zanfrontendreset();
  // A memory limit and a full heap would break the tests that follow, so the run happens in a
  // child and the parent judges it by exit status and files.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 2) < 0 || mapped_bytes() == 0) _exit(101);
    // Leaves 64 MiB above what is already mapped, so the run can set itself up before it fills the
    // rest. The limit depends on the current size, hence the exit above when that is unknown.
    const rlim_t limit = mapped_bytes() + (rlim_t{64} << 20);
    const struct rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(102);
    char prog[] = "zantro";
    char* argv[] = {prog, nullptr};
    // _exit skips the exit handlers and stream buffers inherited from the parent. Codes 101 to 103
    // mark a failed setup or an unexpected return, distinct from the expected 1.
    zanrunprogram(1, argv, exhausting_run, [](int status) { _exit(status); });
    _exit(103);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 1);
  std::ifstream f("err.txt");
  std::stringstream err;
  err << f.rdbuf();
  EXPECT_EQ(err.str(), "ZANTRO: Out of Memory\n");
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().rfind("zantro-options-", 0), std::string::npos)
        << "options file left behind";
  }
}

TEST_F(ExitRoutines, ProgramReturnsTheStatusOfACompletedRun) {
  char prog[] = "zantro";
  char* argv[] = {prog, nullptr};
  for (int want : {0, 1, 3}) {
    // static lets the lambda read it without a capture; a capturing lambda would not convert to
    // the function pointer that zanrunprogram takes.
    static int s_status;
    s_status = want;
    EXPECT_EQ(zanrunprogram(1, argv, [](int, char**, zanexitfn, zansubnlpfn) { return s_status; },
                      fetest::throwing_exit),
              want);
  }
}

}  // namespace
