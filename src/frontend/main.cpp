// Program entry: hands the command line to the front end.
#include "frontend/zanfrontend.h"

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
  return zanrunprogram(argc, argv, zanin, zanexitcb);
}
