// Runs of the front end for the fuzz targets.
#include "fuzz_run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/zanfrontend.h"

namespace {

bool g_running = false;   // a run of the front end is under way

}  // namespace

// The link wraps sigaction. While a model runs, the program's own handlers for crashes,
// interrupts and alarms would take the place of the fuzzer's and the sanitizers': a crash
// would wait and abort without a report, and the alarm that times every input would be lost,
// so that no hang could be found. Those signals stay with the fuzzer; all others are set.
extern "C" int __real_sigaction(int, const struct sigaction*, struct sigaction*);
extern "C" int __wrap_sigaction(int signal, const struct sigaction* action,
                                struct sigaction* old) {
  switch (signal) {
    case SIGALRM: case SIGSEGV: case SIGBUS: case SIGABRT: case SIGFPE: case SIGILL:
    case SIGINT: case SIGTERM:
      if (g_running) return __real_sigaction(signal, nullptr, old);
      break;
    default: break;
  }
  return __real_sigaction(signal, action, old);
}

namespace zanfuzz {
namespace {

struct FrontEndExit {
  int status;
};

void throwing_exit(int status) { throw FrontEndExit{status}; }
void no_sub_nlp() {}

std::string& scratch() {
  static std::string dir;
  return dir;
}

void remove_scratch() {
  if (scratch().empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch(), ignored);
}

// Removes the files of the last input. A file the next input opens is then a new one: rewriting
// an existing file from its start makes the file system write its old blocks out to disk at
// every close.
void remove_run_files() {
  for (const char* f : {"fuzz.zan", "sum.lst", "res.lst", "tim.lst"}) std::remove(f);
}

// Every file a run writes (model, options, time, summary and results files) lands here.
void enter_scratch_directory() {
  if (!scratch().empty()) return;
  std::string pattern = std::filesystem::temp_directory_path() / "zantro-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
  scratch() = pattern;
  std::atexit(remove_scratch);
}

}  // namespace

void run_model_bytes(const std::uint8_t* data, std::size_t size) {
  enter_scratch_directory();
  std::FILE* f = std::fopen("fuzz.zan", "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  zanfrontendreset();
  char prog[] = "zantro";
  char model[] = "fuzz.zan";
  char* argv[] = {prog, model, nullptr};
  g_running = true;
  try {
    zanin(2, argv, throwing_exit, no_sub_nlp);
  } catch (const FrontEndExit&) {
  }
  zanfrontendreset();
  g_running = false;
  remove_run_files();
}

}  // namespace zanfuzz
