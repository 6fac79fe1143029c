/*
 * Decides whether the gap between two bounds counts as closed, testing the cutoff first, then the
 * absolute and finally the relative tolerance.
 */
#include "newsolver/core/zandel.h"

#include <cmath>

#include "newsolver/core/zanspace.h"

int zandel_(double l, double u, double cutoff, double epsa, double epsr) {
  if (cutoff <= u + zanspace.contol) return l >= u ? 1 : 0;  // no point better than the cutoff
  if (l >= u - epsa) return 1;
  // The constant objadd is added before scaling: with objadd 0, l 100, u 100.5 and epsr 0.01, 1 >=
  // 0.5 closes the gap.
  return std::fabs(l + zanspace.objadd) * epsr >= u - l ? 1 : 0;
}
