// Reports of the root local searches: one line per search and the distinct values reached.
// They reach the screen whatever the screen log level is.
#include <vector>

#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"

namespace {

constexpr double kSameValue = 1e-5;  // values this close to a group's first value join it

constexpr const char* kScreenLine =
    "(' Heuristic iteration ', i5, 2x,                               'terminated with value ', "
    "g18.12)";
constexpr const char* kFileLine =
    "(a, ' Heuristic iteration ', i5, 2x,                            'terminated with value', "
    "g30.23e3)";

// Lists the point in the model's variable order: i is the printed number, while zanmodelvar_(i) is
// the position in x, which is i itself when no order is stored for it.
void writeVectorBlock(int unit, const Array1<double>& x, int norig) {
  zanio::write(unit, "(' >>> ', a, t35, g30.23e3)", {"Corresponding solution vector is:"});
  zanio::write(unit, "(' >>> ', a, t30, a)", {"Variable no.", "  Value"});
  for (int i = 1; i <= norig; ++i)
    zanio::write(unit, "(' >>> ', i7, t25, g30.23e3)", {i, x(zanmodelvar_(i))});
  zanio::writefree(unit, {});
}

void writeGroups(int unit, int groups, const std::vector<zanio::Item>& pairs) {
  zanio::write(unit,
               "(/, ' Local search found the following ', i5,                   '  distinct "
               "solution value(s):')",
               {groups});
  // The items alternate value and count, and the format is used again for each pair, giving one
  // record per group.
  zanio::write(unit, "(g18.12, 5x, i5, '  times')", zanio::Items(pairs.data(), pairs.size()));
}

// Groups along the decreasing list; returns the number of groups.
int groupValues(const Array1<double>& values, int count, const Array1<int>& idx,
                Array1<double>& distinct, Array1<int>& counts) {
  // Needs count >= 1, because the first value opens group 1 unconditionally. distinct and counts
  // need room for count entries, the case where no two values are close.
  int g = 1;
  distinct(1) = values(idx(1));
  counts(1) = 1;
  for (int k = 2; k <= count; ++k) {
    const double u = values(idx(k));
    // The comparison is with the group's first and largest value, not the previous member, so
    // small steps cannot chain. Of 3, 2.999994 and 2.999988, the second joins the first, but the
    // third is 1.2e-5 below 3 and opens a new group.
    if (distinct(g) - kSameValue <= u) {
      ++counts(g);
    } else {
      ++g;
      distinct(g) = u;
      counts(g) = 1;
    }
  }
  return g;
}

}  // namespace

void zanwritelocal_(int k, const Array1<double>& x, double f) {
  const ZanSpace& s = zanspace;
  // Under maximization f carries the opposite sign, so it is negated for printing; x needs no
  // change.
  const double v = s.maximize == 1 ? -f : f;
  zanio::write(zanio::kScreen, kScreenLine, {k, v});
  zanio::flush(zanio::kScreen);
  if (s.debug > 0) zanio::write(s.dout, kFileLine, {" >>>", k, v});
  if (s.summary != 0) {
    zanio::write(zanio::kSummary, kFileLine, {" >>>", k, v});
    zanio::flush(zanio::kSummary);
  }
  if (s.results != 0) {
    zanio::write(zanio::kResults, kFileLine, {" >>>", k, v});
    writeVectorBlock(zanio::kResults, x, s.norig);
    zanio::flush(zanio::kResults);
  }
  if (s.debug >= 40) writeVectorBlock(s.dout, x, s.norig);
}

void zanwritelocalsum_(int results, int summary, int debug, int dout,
                       const Array1<double>& values, int count, Array1<int>& idx,
                       Array1<double>& distinct, Array1<int>& counts) {
  if (count < 1) return;
  // The sort permutes the positions it finds in idx, so they must be filled in first.
  for (int i = 1; i <= count; ++i) idx(i) = i;
  int status = 0;
  zansortdecreal_(values, idx, count, status);
  // The sort lacked scratch memory: the summary is skipped, and distinct and counts keep their old
  // contents.
  if (status != 0) return;
  const int groups = groupValues(values, count, idx, distinct, counts);
  std::vector<zanio::Item> pairs;
  for (int g = 1; g <= groups; ++g) {
    // The sign changes only after grouping, which relies on decreasing values. Groups led by -3
    // and -5 are therefore printed as 3 and 5, and the caller's distinct array keeps the changed
    // signs.
    if (zanspace.maximize == 1) distinct(g) = -distinct(g);
    pairs.emplace_back(distinct(g));
    pairs.emplace_back(counts(g));
  }
  writeGroups(zanio::kScreen, groups, pairs);
  zanio::flush(zanio::kScreen);
  if (debug > 9) writeGroups(dout, groups, pairs);
  if (summary != 0) {
    writeGroups(zanio::kSummary, groups, pairs);
    zanio::flush(zanio::kSummary);
  }
  if (results != 0) {
    writeGroups(zanio::kResults, groups, pairs);
    zanio::flush(zanio::kResults);
  }
}
