/*
 * Holds the records that the package's routines share, puts them back to their default member
 * values together, and turns numbers into padded text for its message lines.
 */
#include "filtersd/shared.h"

#include <cstdio>

#include "filtersd/schurQR.h"
#include "newsolver/core/zanunits.h"

namespace filtersd {

Defaultc defaultc;
Ngrc ngrc;
Epsc epsc;
Refactorc refactorc;
Repc repc;
Functc functc;
Statsc statsc;
Infoc infoc;
Iprintc iprintc;
Noutc noutc;
Wsc wsc;

void reset_records_for_tests() {
  defaultc = {};
  ngrc = {};
  epsc = {};
  refactorc = {};
  repc = {};
  functc = {};
  statsc = {};
  infoc = {};
  iprintc = {};
  noutc = {};
  wsc = {};
  factorc = {};
  pqc = {};
  schurc = {};
}

std::string fint(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12d", v);
  return buf;
}

std::string freal(double v) {
  char buf[40];
  // Sixteen decimals make seventeen significant digits, enough to read the same double back.
  std::snprintf(buf, sizeof buf, "%24.16E", v);
  return buf;
}

void fline(int unit, const std::string& body) { zanio::cprintf(unit, " %s\n", body.c_str()); }

}  // namespace filtersd
