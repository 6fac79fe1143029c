// The filter of the SQP method: pairs (violation, objective) of points that a trial point must
// improve on.
#include "filtersd/filterSD.h"

namespace filtersd {

void addfil_(double h, double f, RV filh, RV filf, int first, int& nfil, int maxfil, int& code) {
  code = 0;
  for (int j = nfil; j >= first; --j) {
    if (filh(j) >= h && filf(j) >= f) {
      filh(j) = filh(nfil);
      filf(j) = filf(nfil);
      --nfil;
    }
  }
  if (nfil >= maxfil) {
    code = static_cast<int>(SqpCode::kFilterFull);
    return;
  }
  ++nfil;
  filh(nfil) = h;
  filf(nfil) = f;
}

void testfil_(double h, double f, RV filh, RV filf, int first, int last, int& code) {
  const double hd = h / 0.99999;
  const double fp = f + 1e-5 * h;
  code = 0;
  for (int j = first; j <= last; ++j) {
    if (hd >= filh(j) && fp > filf(j)) {
      code = 1;
      return;
    }
  }
}

}  // namespace filtersd
