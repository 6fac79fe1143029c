// The working record of the infeasibility analysis and the set operations its filters share.
#include <cmath>
#include <random>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"

ZanIisWork zaniiswork;

namespace {

std::mt19937 generator;  // the random candidate order; reproducible for a given seed

int copyList(const Array1<int>& from, Array1<int>& to, int count) {
  if (zanmem::zanchksizeint(to, std::max(count, 1)) != 0) return 1;
  for (int k = 1; k <= count; ++k) to(k) = from(k);
  return 0;
}

int copyFamily(const ZanIisFamily& from, const ZanIisFamily& to) {
  if (copyList(from.locon, to.locon, from.mlocon) != 0 ||
      copyList(from.upcon, to.upcon, from.mupcon) != 0 ||
      copyList(from.lovar, to.lovar, from.mlo) != 0 ||
      copyList(from.upvar, to.upvar, from.mup) != 0)
    return 1;
  // The counts change only after all four lists are copied; a failure leaves the old counts.
  to.mlocon = from.mlocon, to.mupcon = from.mupcon, to.mlo = from.mlo, to.mup = from.mup;
  return 0;
}

// Appends the indices whose flag is set, in increasing order.
int fromFlags(const Array1<int>& flags, int count, Array1<int>& list, int& m) {
  // The list is rebuilt from the start: flags 0, 1, 1 give entries 2, 3 and m = 2.
  m = 0;
  if (zanmem::zanchksizeint(list, std::max(count, 1)) != 0) return 1;
  for (int i = 1; i <= count && i <= flags.size(); ++i)
    if (flags(i) != 0) list(++m) = i;
  return 0;
}

// Works in place because kept never passes k, so no unread entry is overwritten; the order stays.
void compact(Array1<int>& list, int& m, const Array1<int>& flags) {
  int kept = 0;
  for (int k = 1; k <= m; ++k)
    if (flags(list(k)) != 0) list(++kept) = list(k);
  m = kept;
}

}  // namespace

// The family refers to the record's own lists and counts, so writing through it changes
// zaniiswork.
ZanIisFamily zaniisfamilyi() {
  ZanIisWork& w = zaniiswork;
  return {w.iisloconlist, w.iisupconlist, w.iislovarlist, w.iisupvarlist,
          w.mlocon,       w.mupcon,       w.mlo,          w.mup};
}

ZanIisFamily zaniisfamilys() {
  ZanIisWork& w = zaniiswork;
  return {w.iissetloconlist, w.iissetupconlist, w.iissetlolist, w.iissetuplist,
          w.msetlocon,       w.msetupcon,       w.msetlo,       w.msetup};
}

ZanIisFamily zaniisfamilyt() {
  ZanIisWork& w = zaniiswork;
  return {w.iistestloconlist, w.iistestupconlist, w.iistestlolist, w.iistestuplist,
          w.mtestlocon,       w.mtestupcon,       w.mtestlo,       w.mtestup};
}

ZanIisFamily zaniisfamilyp() {
  ZanIisWork& w = zaniiswork;
  return {w.iispreloconlist, w.iispreupconlist, w.iisprelovarlist, w.iispreupvarlist,
          w.mprelocon,       w.mpreupcon,       w.mprelo,          w.mpreup};
}

int zaniiscopyset_(int mode) {
  switch (mode) {
    case 1: return copyFamily(zaniisfamilys(), zaniisfamilyi());
    case 2: return copyFamily(zaniisfamilys(), zaniisfamilyp());
    case 3: return copyFamily(zaniisfamilyp(), zaniisfamilyi());
    default: return 0;
  }
}

// Reads the flags, not S, so they must describe the infeasible set at the time of the call.
int zaniiscopytopreproc_(int m) {
  ZanIisWork& w = zaniiswork;
  const int norig = zanspace.norig;
  if (fromFlags(w.locon, m, w.iispreloconlist, w.mprelocon) != 0 ||
      fromFlags(w.upcon, m, w.iispreupconlist, w.mpreupcon) != 0 ||
      fromFlags(w.lovar, norig, w.iisprelovarlist, w.mprelo) != 0 ||
      fromFlags(w.upvar, norig, w.iispreupvarlist, w.mpreup) != 0)
    return 1;
  return 0;
}

void zaniisupdatestruct_() {
  ZanIisWork& w = zaniiswork;
  compact(w.iissetloconlist, w.msetlocon, w.locon);
  compact(w.iissetupconlist, w.msetupcon, w.upcon);
  compact(w.iissetlolist, w.msetlo, w.lovar);
  compact(w.iissetuplist, w.msetup, w.upvar);
}

// Touches only the members of I; other flags keep their values.
void zaniisupdatemark_(int value) {
  ZanIisWork& w = zaniiswork;
  for (int k = 1; k <= w.mlocon; ++k) w.locon(w.iisloconlist(k)) = value;
  for (int k = 1; k <= w.mupcon; ++k) w.upcon(w.iisupconlist(k)) = value;
  for (int k = 1; k <= w.mlo; ++k) w.lovar(w.iislovarlist(k)) = value;
  for (int k = 1; k <= w.mup; ++k) w.upvar(w.iisupvarlist(k)) = value;
}

void zaniisfree_() { zaniiswork = ZanIisWork{}; }

void zaniisrandomizelist_(Array1<int>& list, int k) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int i = 1; i <= k; ++i) {
    const double u = uniform(generator);
    // Picks a place in 1..i: i = 4 and u = 0.6 give 3. The cap keeps j within i should i * u round
    // up to i.
    const int j = std::min(static_cast<int>(std::floor(i * u)) + 1, i);
    std::swap(list(i), list(j));
  }
}

// Restarts the sequence, so the same seed followed by the same calls repeats the same order.
void zaniisconstantseed_(int seed) {
  const auto word = static_cast<std::uint32_t>(seed);
  std::seed_seq words{word, word, word, word, word, word, word, word};
  generator.seed(words);
}

// Both ends can occur: lo = 3, hi = 7 and a draw of 0.5 give 3 + 2 = 5.
int zaniisrandomint_(int lo, int hi) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  return lo + static_cast<int>(std::floor((hi - lo + 1) * uniform(generator)));
}
