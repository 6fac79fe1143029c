// Debugging dumps of the compiled row programs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/zanprogram.h"
#include "newsolver/core/zanunits.h"

namespace {

// Writes compiled row programs as readable text to an output unit, one operation to a line.
// printop gives an operation's short form, printfused spells out a fused one from the side tables
// of its zanfusedprogram, and printexecution chooses between the two. The entry points read row p
// from zanprograms or zanfusedof and change nothing there. A negative row number is read as row 0.
std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

constexpr double kPrintedMagnitude = 1e-11;   ///< smaller work-array entries are not dumped

/// The printed form of one operation, followed by the given blanks.
void printop(const zanop& op, int unit, const char* blanks) {
  using namespace zanopcode;
  // These are slot or column numbers for plain operations, but fused opcodes reuse some of them as
  // counts and table offsets, which is why their cases print fewer fields.
  const int t = op.target, l = op.left, r = op.right;
  switch (op.opcode) {
    case kLoad: zanio::cprintf(unit, "e[%d] = x[%d];", t, r); break;
    case kStore: zanio::cprintf(unit, "f[%d] = e[%d];", t, r); break;
    case kAddGrad: zanio::cprintf(unit, "a[%d] += e[%d];", t, r); break;
    case kCopy: zanio::cprintf(unit, "e[%d] = e[%d];", t, r); break;
    case kNeg: zanio::cprintf(unit, "e[%d] = -e[%d];", t, r); break;
    case kExp: zanio::cprintf(unit, "e[%d] = exp(e[%d]);", t, r); break;
    case kLog: zanio::cprintf(unit, "e[%d] = log(e[%d]);", t, r); break;
    case kAdd: zanio::cprintf(unit, "e[%d] = e[%d]+e[%d];", t, l, r); break;
    case kSub: zanio::cprintf(unit, "e[%d] = e[%d]-e[%d];", t, l, r); break;
    case kDiv: zanio::cprintf(unit, "e[%d] = e[%d]/e[%d];", t, l, r); break;
    case kMul: zanio::cprintf(unit, "e[%d] = e[%d]*e[%d];", t, l, r); break;
    case kPow: zanio::cprintf(unit, "e[%d] = e[%d]^e[%d];", t, l, r); break;
    case kLoadRun: zanio::cprintf(unit, "%d loads;", r); break;
    case kGradSum: zanio::cprintf(unit, "%d gradient sums;", r); break;
    case kSumProd:
      zanio::cprintf(unit, "e[%d] = sum of %d products and %d terms;", t, r, op.nargs);
      break;
    case kSumHalves:
      zanio::cprintf(unit, "e[%d] = sum of %d products over halves and %d terms;", t, r,
                     op.nargs);
      break;
    // An unknown opcode is still dumped with all three fields, so the listing keeps its numbering
    // and shows what was stored.
    default: zanio::cprintf(unit, "e[%d] = e[%d] unknown-op e[%d];", t, l, r); break;
  }
  zanio::cprintf(unit, "%s", blanks);
}

/// Operations with their concatenated positions and operand definitions.
void zanfopprintfanddef(int n, const zanop* ops, const int* def, int base, int unit) {
  for (int k = 0; k < n; ++k) {
    zanio::cprintf(unit, "eq[%d]: ", base + k);
    printop(ops[k], unit, " ");
    // Definitions are stored as pairs indexed by the concatenated position, not by k: with base 3
    // and k = 2 the line is eq[5] and its pair is def[10], def[11].
    if (def != nullptr)
      zanio::cprintf(unit, "(%d)+(%d) ", def[2 * (base + k)], def[2 * (base + k) + 1]);
    zanio::cprintf(unit, "\n");
  }
}

/// A sum over halves: each factor's sum, kept as s[...], then the value they give.
void printhalves(const zanfusedprogram& fp, const zanop& op, int unit) {
  // For this opcode left is an index into halfsums. The groups field there counts pairs, hence the
  // doubling; each pair holds the outer factor's slot and the number of halves in its sum.
  const zanfusedhalfsum& d = fp.halfsums[static_cast<std::size_t>(op.left)];
  const std::int32_t* g = fp.hgroups.data() + 2 * d.groups;
  // h runs on from group to group, because the halves of one sum lie one after another in hcoefs
  // and hslots.
  int h = d.halves;
  for (int i = 0; i < d.ngroups; ++i, g += 2) {
    zanio::cprintf(unit, "s[%d] =", d.sums + i);
    for (int k = 0; k < g[1]; ++k, ++h) {
      const std::size_t u = static_cast<std::size_t>(h);
      zanio::cprintf(unit, "%s %lg*e[%d]", k == 0 ? "" : " +", fp.hcoefs[u], fp.hslots[u]);
    }
    zanio::cprintf(unit, ";  ");
  }
  zanio::cprintf(unit, "e[%d] = 0.5*(", op.target);
  // The first loop moved g past the last group, so it goes back to the start to pair each factor
  // with its sum.
  g = fp.hgroups.data() + 2 * d.groups;
  for (int i = 0; i < d.ngroups; ++i, g += 2)
    zanio::cprintf(unit, "%se[%d]*s[%d]", i == 0 ? "" : " + ", g[0], d.sums + i);
  zanio::cprintf(unit, ")");
  // The plain terms stand outside the bracket and are not halved.
  const zanfusedterm* t = fp.terms.data() + d.lins;
  for (int k = 0; k < d.nlin; ++k) zanio::cprintf(unit, " + %lg*e[%d]", t[k].coef, t[k].l);
  zanio::cprintf(unit, ";  ");
}

/// A fused operation written out: the operations it stands for, or the terms of its sum.
void printfused(const zanfusedprogram& fp, const zanop& op, int unit) {
  using namespace zanopcode;
  if (op.opcode == kLoadRun) {
    for (int i = 0; i < op.right; ++i) {
      // Here left counts single integers, not pairs: left = 6 and i = 1 read loads[8] and
      // loads[9].
      const std::int32_t* pair = fp.loads.data() + op.left + 2 * i;
      zanio::cprintf(unit, "e[%d] = x[%d];  ", pair[0], pair[1]);
    }
  } else if (op.opcode == kGradSum) {
    // In a gradient sum target is an offset into terms, not a slot. t advances through all groups,
    // so the groups must be visited in stored order.
    const zanfusedterm* t = fp.terms.data() + op.target;
    for (int i = 0; i < op.right; ++i) {
      const std::int32_t* group = fp.groups.data() + op.left + 2 * i;
      zanio::cprintf(unit, "a[%d] +=", group[0]);
      // A negative count names a kept half sum instead of a number of terms: -1 gives s[0], -3
      // gives s[2]. The term loop then does not run and t stays where it is.
      if (group[1] < 0) zanio::cprintf(unit, " s[%d]", -1 - group[1]);
      for (int k = 0; k < group[1]; ++k, ++t)
        zanio::cprintf(unit, "%s %lg*e[%d]", k == 0 ? "" : " +", t->coef, t->l);
      zanio::cprintf(unit, ";  ");
    }
  } else if (op.opcode == kSumHalves) {
    printhalves(fp, op, unit);
  } else {
    zanio::cprintf(unit, "e[%d] =", op.target);
    const zanfusedterm* t = fp.terms.data() + op.left;
    // The products come first and the plain terms after them. With right = 2 and nargs = 1 three
    // terms are printed, and the first two get a second factor.
    for (int k = 0; k < op.right + op.nargs; ++k) {
      zanio::cprintf(unit, "%s %lg*e[%d]", k == 0 ? "" : " +", t[k].coef, t[k].l);
      if (k < op.right) zanio::cprintf(unit, "*e[%d]", t[k].r);
    }
    zanio::cprintf(unit, ";  ");
  }
}

void printexecution(const zanfusedprogram& fp, const std::vector<zanop>& ops, int unit) {
  using namespace zanopcode;
  for (const zanop& op : ops) {
    // An opcode listed here needs its own branch in printfused, since the last branch there reads
    // whatever is left as a sum of products.
    const bool fused = op.opcode == kLoadRun || op.opcode == kGradSum || op.opcode == kSumProd ||
                       op.opcode == kSumHalves;
    if (fused) {
      printfused(fp, op, unit);
    } else {
      printop(op, unit, "  ");
    }
    zanio::cprintf(unit, "\n");
  }
  zanio::cprintf(unit, "\n");
}

}  // namespace

void zanprintfusedfg(int p, int unit) {
  const zanfusedprogram* fp = zanfusedof(p);
  // A row without a fused program prints nothing, not even the blank line that ends a listing.
  if (fp == nullptr) return;
  printexecution(*fp, fp->xf, unit);
  printexecution(*fp, fp->xg, unit);
}

// Fused operations appear here only as printop's short summary, because no side tables are passed
// in.
void zanprintcompiledfunc(int n, const zanop* ops, int unit) {
  for (int k = 0; k < n; ++k) {
    printop(ops[k], unit, "  ");
    zanio::cprintf(unit, "\n");
  }
  zanio::cprintf(unit, "\n");
}

// Skipped entries keep their index in the output, so gaps show which slots were near zero. A NaN
// fails the comparison and is left out too.
void zanprintreservefunc(int ne, const double* e, int unit) {
  for (int k = 0; k < ne; ++k)
    if (std::fabs(e[k]) > kPrintedMagnitude) zanio::cprintf(unit, "e[%d] = %lg;  ", k, e[k]);
  zanio::cprintf(unit, "\n");
}

void zanprintcompiledfg(int p, int unit) {
  const ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  zanprintreservefunc(t.NCne[i], t.NCe[i], unit);
  zanprintcompiledfunc(t.NCfnops[i], t.NCfop[i], unit);
  zanprintcompiledfunc(t.NCgnops[i], t.NCgop[i], unit);
}

void zanprintequation(int p, const char* name, int unit) {
  const ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  zanio::cprintf(unit, "\n\nCompiled %s", name);
  zanio::cprintf(unit, " computed in array of %d size\n", t.NCne[i]);
  zanprintreservefunc(t.NCne[i], t.NCe[i], unit);
  int base = 0;
  // The four programs are numbered as one sequence, and NCdef is indexed by that number, so both
  // arrays must keep this same order. Counts of 2, 5, 1 and 4 give the bases 0, 2, 7 and 8.
  const int counts[] = {t.NCcfnops[i], t.NCfnops[i], t.NCcgnops[i], t.NCgnops[i]};
  const zanop* programs[] = {t.NCcfop[i], t.NCfop[i], t.NCcgop[i], t.NCgop[i]};
  for (int k = 0; k < 4; ++k) {
    zanfopprintfanddef(counts[k], programs[k], t.NCdef[i], base, unit);
    base += counts[k];
  }
}
