// Program entry: hands the command line to the front end.
#include <new>

#include "frontend/zanfrontend.h"

int main(int argc, char** argv) {
  try {
    return zanin(argc, argv, zanexitcb, zansubnlpcb);
  } catch (const std::bad_alloc&) {
    parserexitroutine(1, 1, "Out of Memory", 0);
  }
  return 1;
}
