// libFuzzer target: the front end reads arbitrary bytes as a model file.
// Every front-end stop goes through the exit callback, which throws here so that the
// next input starts from a clean state instead of ending the process. The link wraps the
// solver entry: a model that builds is handed over and released without a search, so every
// input costs the front end's time only.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/zanfrontend.h"
#include "newsolver/core/zanhandover.h"

extern "C" double ZAN_WRAP(double*, double*, int&, int& status, double&, double&, double*,
                           double*, double*, int& rayflag, double*, double*, double& cpu) {
  zanfreemem_();
  status = 9;
  rayflag = 0;
  return cpu = 0;
}

namespace {

struct FrontEndExit {
  int status;
};

void throwing_exit(int status) { throw FrontEndExit{status}; }
void no_sub_nlp() {}

void enter_scratch_directory() {
  static bool done = false;
  if (done) return;
  char pattern[] = "/tmp/zantro-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_directory();
  FILE* f = std::fopen("fuzz.zan", "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  zanfrontendreset();
  char prog[] = "zantro";
  char model[] = "fuzz.zan";
  char* argv[] = {prog, model, nullptr};
  try {
    zanin(2, argv, throwing_exit, no_sub_nlp);
  } catch (const FrontEndExit&) {
  }
  return 0;
}
