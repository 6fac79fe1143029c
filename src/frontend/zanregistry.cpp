// Registries of linear forms, logarithms, powers and monomials. The arrays live in
// zanspace; small hash indexes keep every look-up proportional to the size of its form.
#include "frontend/zanregistry.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"

namespace {

// Finds the column that already stands for a linear form, logarithm, power or monomial, or records
// the form for the next new column. Callers append entries with zanlidcoeff_, and zanlid_ then
// merges, looks up or registers them and empties the pending form held in zanspace. The other
// three kinds share registry_lookup. A miss stores colindex + 1, so the caller must create exactly
// that column next. The hash indexes hold positions in the zanspace arrays, so both must be reset
// together.
constexpr double kMatchTol = 1e-6;
constexpr double kTiny = 1e-10;

// Routine states: 1 before the first call, 0 in use, -1 after a failed growth.
int lidcoeff_state = 1;
int lid_state = 1;
int log_state = 1;
int pid_state = 1;
int mid_state = 1;

// Candidate forms by (entry count, first column, last column) of the expression they match.
std::unordered_multimap<std::uint64_t, int> form_index;
// Registry entries by column.
std::unordered_map<int, std::vector<int>> log_index, pow_index, mono_index;

// Different triples may share a key; lookup_form and match_form check the length and entries, so a
// collision costs only time.
std::uint64_t form_key(int count, int first, int last) {
  std::uint64_t h = static_cast<std::uint32_t>(count);
  h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(first);
  h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(last);
  return h;
}

ZanSpace& z() { return zanspace; }

// Grows a to twice its size when index n does not fit; 0 on success.
int grow_int(Array1<int>& a, int n) {
  if (n <= a.size()) return 0;
  int size = a.size() * 2 > n ? a.size() * 2 : n;
  return zanmem::zanresizeint(a, size);
}

int grow_real(Array1<double>& a, int n) {
  if (n <= a.size()) return 0;
  int size = a.size() * 2 > n ? a.size() * 2 : n;
  return zanmem::zanresizereal(a, size);
}

int start_lid() {
  ZanSpace& s = z();
  s.mlid = s.nelid = 0;
  // ialid needs one element more than conslid, because form j occupies the entries from ialid(j)
  // to ialid(j + 1) - 1.
  if (zanmem::zanresizereal(s.alid, 100) != 0 || zanmem::zanresizeint(s.jalid, 100) != 0 ||
      zanmem::zanresizeint(s.ialid, 21) != 0 || zanmem::zanresizereal(s.conslid, 20) != 0) {
    return 1;
  }
  s.ialid(1) = 1;
  return 0;
}

// Sums the coefficients of equal columns into their first occurrence and removes the
// others; the remaining entries keep their order. 0 on success.
int merge_pending() {
  ZanSpace& s = z();
  int k = s.klid;
  if (zanmem::zanchksizeint(s.sortindlid, k) != 0) return 1;
  for (int i = 1; i <= k; ++i) s.sortindlid(i) = i;
  int status = 0;
  zansortincint_(s.cjlid, s.sortindlid, k, status);
  if (status != 0) return 1;
  for (int a = 1; a <= k;) {
    int b = a;
    int first = s.sortindlid(a);
    // Sorting the positions makes equal columns neighbours while clid and cjlid stay in order. The
    // lowest position of a run receives the sum: columns 4, 7, 4 with coefficients 2, 1, 3 become
    // 4, 7 with 5, 1.
    while (b + 1 <= k && s.cjlid(s.sortindlid(b + 1)) == s.cjlid(first)) {
      ++b;
      if (s.sortindlid(b) < first) first = s.sortindlid(b);
    }
    for (int i = a; i <= b; ++i) {
      int p = s.sortindlid(i);
      if (p == first) continue;
      s.clid(first) += s.clid(p);
      // Column 0 can mark a merged entry because zanlidcoeff_ accepts only positive columns. An
      // entry whose coefficients cancel is kept with a zero coefficient.
      s.cjlid(p) = 0;
    }
    a = b + 1;
  }
  int kept = 0;
  for (int i = 1; i <= k; ++i) {
    if (s.cjlid(i) == 0) continue;
    ++kept;
    s.clid(kept) = s.clid(i);
    s.cjlid(kept) = s.cjlid(i);
  }
  s.klid = kept;
  return 0;
}

// The pending form against form j (which has klid + 1 entries): the match's factor and
// column, or 0.
int match_form(int j, double c, int noriginal, double& factor) {
  ZanSpace& s = z();
  int k = s.klid;
  int start = s.ialid(j);
  int last = s.ialid(j + 1) - 1;
  int extra = last;
  // The extra entry is the column the match would return. A last column above noriginal is taken
  // at once; otherwise it is the first place where the two forms differ. Row columns 2, 5, 8
  // against pending columns 2, 8 give column 5.
  if (s.jalid(last) <= noriginal) {
    extra = start + k;
    for (int p = 1; p <= k; ++p) {
      if (s.jalid(start + p - 1) != s.cjlid(p)) { extra = start + p - 1; break; }
    }
  }
  // With a coefficient near zero the row does not determine the extra column.
  if (std::fabs(s.alid(extra)) <= kTiny) return 0;
  double w = 1.0;
  int q = start;
  for (int i = 1; i <= k; ++i, ++q) {
    if (q == extra) ++q;
    if (s.jalid(q) != s.cjlid(i)) return 0;
    double a = s.clid(i);
    double f = s.alid(q);
    if (std::fabs(a - w * f) <= kMatchTol) continue;
    // Only the first entry may set the factor, and only against a coefficient that is not
    // (nearly) zero on either side.
    if (i != 1 || std::fabs(a) <= kTiny || std::fabs(f) <= kTiny) return 0;
    // Pending 2x + 4y against the stored x + 2y - z = 0 sets w = 2 at the first entry, the second
    // agrees, and the factor becomes -2 * -1 = 2.
    w = a / f;
  }
  // The constants must scale by the same w: x + 2y + 3 is stored with conslid = -3, and 2x + 4y +
  // 6 passes since 2 * -3 + 6 = 0.
  if (std::fabs(w * s.conslid(j) + c) > kMatchTol) return 0;
  factor = -w * s.alid(extra);
  return s.jalid(extra);
}

int lookup_form(double c, int noriginal, double& factor) {
  ZanSpace& s = z();
  int k = s.klid;
  auto range = form_index.equal_range(form_key(k + 1, s.cjlid(1), s.cjlid(k)));
  int best = 0;
  for (auto it = range.first; it != range.second; ++it) {
    int j = it->second;
    // The lowest form number wins, so the result does not depend on the order of the hash table.
    if (best != 0 && j >= best) continue;
    if (s.ialid(j + 1) - s.ialid(j) != k + 1) continue;
    double f = 0.0;
    if (match_form(j, c, noriginal, f) != 0) best = j;
  }
  if (best == 0) return 0;
  // The winner is matched again so that factor is written only for it and stays untouched on a
  // miss.
  return match_form(best, c, noriginal, factor);
}

// Index keys of form j: the (count, first, last) of every expression it can match.
void index_form(int j, int noriginal) {
  ZanSpace& s = z();
  int start = s.ialid(j);
  int n = s.ialid(j + 1) - start;
  int f1 = s.jalid(start);
  int fl = s.jalid(start + n - 1);
  if (n < 2) return;
  // The last column is the only one match_form can return here, so one key without it is enough.
  if (fl > noriginal) {
    form_index.emplace(form_key(n, f1, s.jalid(start + n - 2)), j);
    return;
  }
  // Any column of the row may be the missing one. Columns 2, 5, 8 give the ends (2, 8) without the
  // middle, (5, 8) without the first and (2, 5) without the last.
  std::uint64_t keys[3] = {form_key(n, f1, fl), form_key(n, s.jalid(start + 1), fl),
                           form_key(n, f1, s.jalid(start + n - 2))};
  form_index.emplace(keys[0], j);
  if (keys[1] != keys[0]) form_index.emplace(keys[1], j);
  if (keys[2] != keys[0] && keys[2] != keys[1]) form_index.emplace(keys[2], j);
}

int register_form(double c, int mode, int colindex, int noriginal) {
  ZanSpace& s = z();
  int k = s.klid;
  int need = s.nelid + k + 1;
  if (need > s.alid.size()) {
    int size = 2 * s.alid.size() > need ? 2 * s.alid.size() : need;
    if (zanmem::zanresizereal(s.alid, size) != 0 || zanmem::zanresizeint(s.jalid, size) != 0) {
      return 1;
    }
  }
  if (s.mlid + 1 > s.conslid.size()) {
    int forms = 2 * s.conslid.size();
    if (zanmem::zanresizereal(s.conslid, forms) != 0 ||
        zanmem::zanresizeint(s.ialid, forms + 1) != 0) {
      return 1;
    }
  }
  // The counts move only after all growth has succeeded, so a failure leaves the stored forms as
  // they were.
  ++s.mlid;
  for (int i = 1; i <= k; ++i) {
    ++s.nelid;
    s.alid(s.nelid) = s.clid(i);
    s.jalid(s.nelid) = s.cjlid(i);
  }
  if (mode == -1) {
    s.conslid(s.mlid) = c;
  } else {
    // The form is stored as sum - z = -c. With colindex = 9, x + 2y + 3 gets the extra entry -1 on
    // column 10 and conslid = -3.
    ++s.nelid;
    s.alid(s.nelid) = -1.0;
    s.jalid(s.nelid) = colindex + 1;
    s.conslid(s.mlid) = -c;
  }
  s.ialid(s.mlid + 1) = s.nelid + 1;
  index_form(s.mlid, noriginal);
  return 0;
}

// The failed state lasts until zanregistryreset, and the pending entries are dropped.
void lid_failed(int& result) {
  result = -1;
  z().klid = 0;
  lid_state = -1;
}

// The registry scan shared by the log, power and monomial registries.
struct TermRegistry {
  Array1<int>& x;
  Array1<int>& y;
  Array1<double>* key;   // none for the log registry
  int& count;
  int& state;
  std::unordered_map<int, std::vector<int>>& index;
};

// The registry is passed by value, but its members are references, so changes to count and state
// reach the real ones. result starts as -1 so that each early failure return reports it.
void registry_lookup(TermRegistry r, int column, double value, int colindex, int& result) {
  result = -1;
  if (r.state == -1) return;
  if (r.state == 1) {
    r.count = 0;
    bool bad = zanmem::zanresizeint(r.x, 10) != 0 || zanmem::zanresizeint(r.y, 10) != 0 ||
               (r.key != nullptr && zanmem::zanresizereal(*r.key, 10) != 0);
    if (bad) { r.state = -1; return; }
    r.state = 0;
  }
  auto hit = r.index.find(column);
  if (hit != r.index.end()) {
    for (int e : hit->second) {
      // The value is compared with an absolute tolerance, and the first entry registered within it
      // wins.
      if (r.key == nullptr || std::fabs(value - (*r.key)(e)) <= kMatchTol) {
        result = r.y(e);
        return;
      }
    }
  }
  int n = r.count + 1;
  if (grow_int(r.x, n) != 0 || grow_int(r.y, n) != 0 ||
      (r.key != nullptr && grow_real(*r.key, n) != 0)) {
    r.state = -1;
    return;
  }
  r.count = n;
  r.x(n) = column;
  r.y(n) = colindex + 1;
  if (r.key != nullptr) (*r.key)(n) = value;
  r.index[column].push_back(n);
  result = 0;
}

}  // namespace

void zanlidcoeff_(const double& coefficient, int& column) {
  ZanSpace& s = z();
  if (lidcoeff_state == -1) { column = -1; return; }
  if (lidcoeff_state == 1) {
    s.klid = 0;
    if (zanmem::zanresizereal(s.clid, 5) != 0 || zanmem::zanresizeint(s.cjlid, 5) != 0) {
      lidcoeff_state = -1;
      column = -1;
      return;
    }
    lidcoeff_state = 0;
  }
  // This test follows the set-up, so even an ignored column prepares the arrays.
  if (column <= 0) return;
  int n = s.klid + 1;
  if (grow_real(s.clid, n) != 0 || grow_int(s.cjlid, n) != 0) {
    lidcoeff_state = -1;
    column = -1;
    return;
  }
  s.klid = n;
  s.clid(n) = coefficient;
  s.cjlid(n) = column;
}

void zanlid_(const double& constant, const int& mode, double& factor, int& result,
             const int& colindex, const int& noriginal) {
  ZanSpace& s = z();
  result = 0;
  if (lid_state == -1) { lid_failed(result); return; }
  if (lid_state == 1) {
    if (start_lid() != 0) { lid_failed(result); return; }
    lid_state = 0;
  }
  if (s.klid == 0) return;
  // An equality row with a single entry is dropped without being registered; result stays 0.
  if (s.klid == 1 && mode == -1) { s.klid = 0; return; }
  if (merge_pending() != 0) { lid_failed(result); return; }
  // Equality rows skip the look-up and are always stored, so that later expressions can match
  // them.
  if (mode != -1 && s.mlid > 0 && s.klid > 0) {
    int found = lookup_form(constant, noriginal, factor);
    if (found != 0) {
      result = found;
      s.klid = 0;
      return;
    }
  }
  if (register_form(constant, mode, colindex, noriginal) != 0) { lid_failed(result); return; }
  s.klid = 0;
}

void zanlogid_(const int& column, const int& colindex, int& result) {
  ZanSpace& s = z();
  registry_lookup({s.logxid, s.logyid, nullptr, s.mlogid, log_state, log_index}, column, 0.0,
                  colindex, result);
}

void zanpid_(const int& column, const double& base, const int& colindex, int& result) {
  ZanSpace& s = z();
  registry_lookup({s.powxid, s.powyid, &s.powpid, s.mpid, pid_state, pow_index}, column, base,
                  colindex, result);
}

void zanmid_(const int& column, const double& exponent, const int& colindex, int& result) {
  ZanSpace& s = z();
  registry_lookup({s.monoxid, s.monoyid, &s.monopid, s.mmid, mid_state, mono_index}, column,
                  exponent, colindex, result);
}

void zanregistryreset() {
  // Assigns only the ZanRegistries part of zanspace; its other members keep their values.
  static_cast<ZanRegistries&>(zanspace) = {};
  lidcoeff_state = lid_state = log_state = pid_state = mid_state = 1;
  form_index.clear();
  log_index.clear();
  pow_index.clear();
  mono_index.clear();
}
