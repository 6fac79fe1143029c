// Dependency records of the auxiliary variables and the maps of the reduced space.
#include "frontend/zandeplist.h"

#include <algorithm>
#include <cstddef>

#include "frontend/zansymtab.h"

std::vector<zandeprecord> ydef;
std::vector<int> fmap, bmap;
int mdef = 0, ndef = 0;

namespace {

// Clamps a count or index below zero to 0, so that a negative number does not turn into a huge
// unsigned size in a resize or a comparison.
std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

/// The record of column j, or null outside 1..size.
zandeprecord* at(std::vector<zandeprecord>& records, int j) {
  return j >= 1 && sz(j) <= records.size() ? &records[sz(j - 1)] : nullptr;
}

// Resets each listed column's record before filling it, so nothing of an earlier relation
// survives, and a column listed twice keeps its last entry. Entries whose column lies outside the
// records are skipped.
void unary(std::vector<zandeprecord>& records, const zandeplistinput& list, int kind) {
  for (int k = 0; k < list.count; ++k) {
    zandeprecord* r = at(records, list.y[k]);
    if (r == nullptr) continue;
    *r = zandeprecord{};
    r->kind = kind;
    r->first = list.x[k];
    if (list.p != nullptr) r->parameter = list.p[k];
  }
}

}  // namespace

void zandeplist(std::vector<zandeprecord>& records, int& count, const zandeplistinput& logs,
                const zandeplistinput& powers, const zandeplistinput& monomials,
                const zandeplistinput& bilinears) {
  // Makes every column independent first; the passes below touch just the columns they list.
  records.assign(sz(colindex), zandeprecord{});
  unary(records, logs, zandepkind::kLog);
  unary(records, powers, zandepkind::kPower);
  unary(records, monomials, zandepkind::kMonomial);
  for (int k = 0; k < bilinears.count; ++k) {
    const int x = bilinears.x[k], y = bilinears.y[k], w = bilinears.w[k];
    // The record goes to the largest column number, which need not be the product: x=2, y=5, w=7
    // fills the record of column 7, but x=9, y=5, w=7 fills that of column 9. The three roles are
    // stored unchanged, so a reader can tell the cases apart.
    zandeprecord* r = at(records, std::max({x, y, w}));
    if (r == nullptr) continue;
    *r = zandeprecord{zandepkind::kBilinear, x, y, w, 0.0};
  }
  count = colindex;
}

void indexvar(int count, int& reduced, std::vector<int>& fmap_, std::vector<int>& bmap_) {
  fmap_.resize(sz(count));
  bmap_.resize(sz(count));
  for (int j = 1; j <= count; ++j) {
    fmap_[sz(j - 1)] = j;
    bmap_[sz(j - 1)] = j;
  }
  reduced = count;
}

void indexvarreduced(const std::vector<zandeprecord>& records, int count, int& out,
                     std::vector<int>& fmap_, std::vector<int>&) {
  fmap_.resize(sz(count));
  for (int j = 1; j <= count && sz(j) <= records.size(); ++j)
    fmap_[sz(j - 1)] = records[sz(j - 1)].kind == zandepkind::kIndependent ? 1 : 0;
  out = 0;
}
