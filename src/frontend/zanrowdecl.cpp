// Row declarations of the declaration sections.
#include "frontend/zanbuild.h"
#include "frontend/zansymtab.h"

void set_row(const char* name, int code) {
  zanrow* r = lookup_row(eqt, name, 1, 0);
  // Section codes are flags (relaxation-only 1, convex 2): naming a row again in a section
  // leaves its kind as it is.
  r->kind |= code;
}
