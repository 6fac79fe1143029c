// Program entry: hands the command line to the front end.
#include <exception>
#include <new>
#include <string>

#include "frontend/zanfrontend.h"
#include "newsolver/core/zanunits.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The LP solver frees and reallocates its factorisation areas whenever rows are added, that
// is after every batch of cuts. With the allocator's defaults each such free hands the top of
// the heap back to the system and the next allocation fetches it again, page by page; on the
// small LPs of a search that took most of the run time. Freed memory therefore stays in the
// process, and blocks up to 32 MiB come from the heap rather than from fresh mappings.
void keepfreedmemory() {
#if defined(__GLIBC__)
  (void)mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  (void)mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  keepfreedmemory();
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
