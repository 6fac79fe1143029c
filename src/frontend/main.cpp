// Program entry: hands the command line to the front end.
#include <new>

#include "frontend/zanfrontend.h"
#include "newsolver/core/zanunits.h"

int main(int argc, char** argv) {
  try {
    const int status = zanin(argc, argv, zanexitcb, zansubnlpcb);
    zanio::flushall();
    if (status == 0 && zanio::writefailed()) {
      // A closed pipe or a full disk: the log or a result file is incomplete.
      zanio::cprintf(zanio::kStderr, "ZANTRO: Error writing output\n");
      return 1;
    }
    // A result file that could not be created was named on standard error when it happened.
    if (status == 0 && zanio::createfailed()) return 1;
    return status;
  } catch (const std::bad_alloc&) {
    parserexitroutine(1, 1, "Out of Memory", 0);
  }
  return 1;
}
