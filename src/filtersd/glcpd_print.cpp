// Message lines of the LCP/QP solver: the iteration and level lines and the vector dumps.
#include <cstdlib>
#include <string>
#include <vector>

#include "filtersd/glcpd_internal.h"
#include "newsolver/core/zanunits.h"

namespace filtersd::detail {

// Formats the solver's progress lines and vector dumps for zanio. The iteration line picks its
// last fields by phase: reduced-gradient norm and k when phase 2 has free variables, violation
// counts in the earlier phases. The dumps read the solver's arrays through ilist and leave the
// solver's state unchanged.
void Lcp::iteration_line() {
  const int np = infoc.npivots;
  if (st.phase == 2 && k == 0) {
    zanio::write(nout, "('pivots =',i5,'  level = 1    f =',e16.8)", {np, f});
  } else if (st.phase == 2) {
    zanio::write(nout, "('pivots =',i5,'  level = 1    f =',e16.8,'   rg =',e12.4,'  k =',i4)",
                 {np, f, infoc.rgnorm, k});
  } else if (st.phase == 0) {
    zanio::write(nout, "('pivots =',i5,'  level = 1    f =',e16.8,'   ninfb =',i4)",
                 {np, f, st.ninf});
  } else {
    zanio::write(nout, "('pivots =',i5,'  level = 1    f =',e16.8,'   ninf =',i4)",
                 {np, f, st.ninf});
  }
}

void Lcp::level_line(int lev) {
  // Indents deeper levels further: lev = 1 gives 2 blanks, lev = 2 gives 5. lev must be at least
  // 1, as 0 would turn -1 into a huge size.
  const std::string gap(static_cast<std::size_t>(3 * lev - 1), ' ');
  zanio::write(nout, "('pivots =',i5,a,'level =',i2,'    f =',e16.8)",
               {infoc.npivots, gap, lev, f});
}

namespace {
// Pairs (entry, r of its index) of positions j1..j2, five to a line.
void pairs(int unit, IV ilist, RV r, int j1, int j2) {
  std::vector<zanio::Item> items;
  for (int j = j1; j <= j2; ++j) {
    // Integer and real items must alternate to match the i4 and e11.5 fields of the format.
    items.emplace_back(ilist(j));
    items.emplace_back(r(std::abs(ilist(j))));
  }
  if (!items.empty()) zanio::write(unit, "(5(i4,1x,e11.5))", zanio::Items(items));
}
}  // namespace

void Lcp::costs_vector(int unit) {
  zanio::writefree(unit, {"costs vector and indices"});
  pairs(unit, ilist, r, 1, n);
}

void Lcp::print_counts(int unit) {
  zanio::write(unit, "('# active equality c/s and free variables = ',2i5)", {neq, k});
}

void Lcp::print_candidates(int jend) {
  zanio::writefree(nout, {"residual vector and indices"});
  // Candidates start at n + 1; an empty range prints the heading alone.
  pairs(nout, ilist, r, n + 1, jend);
}

void Lcp::print_reals(const char* label, RV vals, int from, int to) {
  zanio::writefree(nout, {label});
  std::vector<zanio::Item> items;
  for (int i = from; i <= to; ++i) items.emplace_back(vals(i));
  if (!items.empty()) zanio::write(nout, "(5e16.5)", zanio::Items(items));
}

}  // namespace filtersd::detail
