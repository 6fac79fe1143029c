// Program entry: hands the command line to the front end.
#include <exception>
#include <new>
#include <string>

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
  } catch (const std::bad_array_new_length&) {
    // An array length that is negative or too large is a fault of the code that asked for it,
    // not a lack of memory.
    parserexitroutine(9, 3, "Internal error: invalid array length", 0);
  } catch (const std::bad_alloc&) {
    parserexitroutine(1, 1, "Out of Memory", 0);
  } catch (const std::exception& e) {
    const std::string message = std::string("Internal error: ") + e.what();
    parserexitroutine(9, 3, message.c_str(), 0);
  } catch (...) {
    parserexitroutine(9, 3, "Internal error: unknown exception", 0);
  }
  return 1;
}
