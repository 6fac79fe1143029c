// Compiled row programs: the per-program tables, the definition table and the interpreter.
#include "frontend/zanprogram.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "frontend/zanprogramrun.h"
#include "newsolver/core/zanunits.h"

// Keeps the operation programs of each row, with their work arrays, in one global set of tables,
// and runs them. Allocation comes first, since installing a row writes into entries it has sized.
// Installing moves the vectors into owned storage, points the tables into it and then derives the
// operand definitions. Any later change to a row's operations needs those definitions rebuilt,
// which also invalidates the row's execution form.
ZanPrograms zanprograms;
int nneq = 0;
zansparse* aorigrow = nullptr;

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

int opcount(std::span<const zanfoppart> parts) {
  int n = 0;
  for (const zanfoppart& part : parts) n += *part.count;
  return n;
}

/// Status of slot k in the definition pass: its code, or beyond the array.
int slotstatus(const std::vector<int>& status, int k) {
  return k >= 0 && sz(k) < status.size() ? status[sz(k)] : zandefcode::kBeyond;
}

}  // namespace

void zanprogramsallocate(int count) {
  ZanPrograms& t = zanprograms;
  t = ZanPrograms{};
  // One entry more than count, because program 0 is the objective.
  const std::size_t n = sz(count + 1);
  t.NCfop.assign(n, nullptr);
  t.NCgop.assign(n, nullptr);
  t.NCcfop.assign(n, nullptr);
  t.NCcgop.assign(n, nullptr);
  t.NCfnops.assign(n, 0);
  t.NCgnops.assign(n, 0);
  t.NCcfnops.assign(n, 0);
  t.NCcgnops.assign(n, 0);
  t.NCe.assign(n, nullptr);
  t.NCr.assign(n, nullptr);
  t.NCne.assign(n, 0);
  t.NCdef.assign(n, nullptr);
  t.NCfopcopy.assign(n, nullptr);
  t.NCfnopscopy.assign(n, 0);
  t.NCecopy.assign(n, nullptr);
  t.NCrcopy.assign(n, nullptr);
  t.NCnecopy.assign(n, 0);
  t.fopstore.resize(n);
  t.gopstore.resize(n);
  t.fopcopystore.resize(n);
  t.estore.resize(n);
  t.defstore.resize(n);
  t.fused.resize(n);
}

void zanprogramsinstall(int p, std::vector<zanop> fop, int cfnops, std::vector<zanop> gop,
                        int cgnops, std::vector<double> e) {
  ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  t.fopstore[i] = std::move(fop);
  t.gopstore[i] = std::move(gop);
  t.estore[i] = std::move(e);
  // Pointers are taken only after the moves, from the stored vectors. The constant part and the
  // rest share one array: with 10 operations and cfnops 3, NCcfop covers 0 to 2 and NCfop starts
  // at 3 with count 7.
  t.NCcfop[i] = t.fopstore[i].data();
  t.NCcfnops[i] = cfnops;
  t.NCfop[i] = t.fopstore[i].data() + cfnops;
  t.NCfnops[i] = static_cast<int>(t.fopstore[i].size()) - cfnops;
  t.NCcgop[i] = t.gopstore[i].data();
  t.NCcgnops[i] = cgnops;
  t.NCgop[i] = t.gopstore[i].data() + cgnops;
  t.NCgnops[i] = static_cast<int>(t.gopstore[i].size()) - cgnops;
  t.NCe[i] = t.estore[i].data();
  t.NCr[i] = t.NCe[i];
  t.NCne[i] = static_cast<int>(t.estore[i].size());
  zanprogramsdefine(p);
}

void zanprogramsfree() { zanprograms = ZanPrograms{}; }

void zanmakecopyoffunctions(int count) {
  ZanPrograms& t = zanprograms;
  for (int p = 0; p <= count; ++p) {
    const std::size_t i = sz(p);
    const zanop* first = t.NCfop[i];
    // Only the operations are duplicated; the work array pointers below stay shared, so running a
    // copy overwrites the same slots as the row's own program.
    t.fopcopystore[i].assign(first, first + t.NCfnops[i]);
    t.NCfopcopy[i] = t.fopcopystore[i].data();
    t.NCfnopscopy[i] = t.NCfnops[i];
    t.NCecopy[i] = t.NCe[i];
    t.NCrcopy[i] = t.NCr[i];
    t.NCnecopy[i] = t.NCne[i];
  }
}

void zanprogramsdefine(int p) {
  ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  zanfoppart parts[] = {{t.NCcfop[i], &t.NCcfnops[i]}, {t.NCfop[i], &t.NCfnops[i]},
                        {t.NCcgop[i], &t.NCcgnops[i]}, {t.NCgop[i], &t.NCgnops[i]}};
  std::vector<int>& def = t.defstore[i];
  def.assign(sz(2 * opcount(parts)), zandefcode::kAbsent);
  zanfopdefines(t.NCne[i], 1, def, parts);
  // The assign above may have moved the storage, so the pointer is taken afresh.
  t.NCdef[i] = def.data();
  // The programs changed: the execution form is derived again before its next use.
  if (i < t.fused.size()) t.fused[i].valid = false;
}

// Walks the parts as one program, with status holding what last defined each slot. For a load into
// slot 0 followed by slot 2 = slot 0 * slot 1, the codes are (-100, -2) and (0, -3): the product's
// left operand comes from operation 0, its right one was never written.
void zanfopdefines(int ne, int folding, std::span<int> table, std::span<const zanfoppart> parts) {
  using namespace zandefcode;
  std::vector<int> status(sz(ne), kConstant);
  int pos = 0;
  for (const zanfoppart& part : parts) {
    for (int k = 0; k < *part.count; ++k, ++pos) {
      const zanop& op = part.ops[k];
      const int left = op.left == -1 ? kAbsent : slotstatus(status, op.left);
      const int right = op.opcode == zanopcode::kLoad ? kVariable : slotstatus(status, op.right);
      table[sz(2 * pos)] = left;
      table[sz(2 * pos + 1)] = right;
      // These two write to f or a, so their target is no work array slot and must not alter
      // status.
      if (op.opcode == zanopcode::kStore || op.opcode == zanopcode::kAddGrad) continue;
      if (op.target < 0 || op.target >= ne) continue;
      // A load never counts as constant, since its right code is kVariable.
      const bool constant = folding != 0 && (left == kConstant || left == kAbsent) &&
                            right == kConstant;
      status[sz(op.target)] = constant ? kConstant : pos;
    }
  }
}

// The hot path: one pass over the operations, no allocation, no search.
void zanevaluateops(int n, const zanop* ops, double* e, const double* x, double* a, double* f) {
  for (int k = 0; k < n; ++k) zanrunop(ops[k], e, x, a, f);
}
