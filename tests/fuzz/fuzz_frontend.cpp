// libFuzzer target: the front end reads arbitrary bytes as a model file.
// Every front-end stop goes through the exit callback, which throws here so that the
// next input starts from a clean state instead of ending the process. The link wraps the
// solver entry: a model that builds is handed over and released without a search, so every
// input costs the front end's time only. The front end is reset after every input as well as
// before it, so that an input that frees what it made is not taken for a leaking one.
#include <cstddef>
#include <cstdint>

#include "fuzz_run.h"
#include "newsolver/core/zanhandover.h"

extern "C" double ZAN_WRAP(double*, double*, int&, int& status, double&, double&, double*,
                           double*, double*, int& rayflag, double*, double*, double& cpu) {
  zanfreemem_();
  status = 9;
  rayflag = 0;
  return cpu = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zanfuzz::run_model_bytes(data, size);
  return 0;
}
