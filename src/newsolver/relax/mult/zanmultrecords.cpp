// Records of the multilinear family: the element arrays with their growth and release, the
// work arrays the node cuts need once the elements are known, and the dump of the elements.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultrecords.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace zanmultstruct {
// elementsexist turns true only after both element arrays were created, and zanmultfree_ clears it
// again. The counts in mult are separate from the vectors' sizes, which are capacities in records.
ZanMultRecord mult;
std::vector<ZanMultElem> multelem;
std::vector<ZanMultInitElem> multeleminit;
bool elementsexist = false;
}  // namespace zanmultstruct

ZanMultWork zanmultwork;
ZanMultMetisWork zanmultmetiswork;
ZanMultDecompWork zanmultdecompwork;
ZanMultInitWork zanmultinitwork;

namespace {

// Sets the vector's size, not just its reserve, because elem(k) indexes any record up to the
// capacity. Records below the new size keep their contents, added ones start with their default
// values, and a smaller capacity drops the tail. Returns 0, or 1 when memory or the vector's size
// limit is exceeded.
template <class Record>
int resizeRecords(std::vector<Record>& v, int newcap) {
  try {
    // A negative capacity counts as 0; cast directly, it would become a huge unsigned size.
    v.resize(static_cast<std::size_t>(std::max(newcap, 0)));
    v.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const std::length_error&) {
    return 1;
  }
  return 0;
}

// The sizing routines return 0 on success; these wrappers turn that into true, so that calls can
// be chained with && and stop at the first failure.
bool ints(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, n) == 0; }
bool reals(Array1<double>& a, int n) { return zanmem::zanchksizereal(a, n) == 0; }
bool logicals(Array1<int>& a, int n) { return zanmem::zanchksizelogical(a, n) == 0; }

}  // namespace

// The first two arguments are ignored, since the vector knows its own size.
int zanmultresize_(int, int, int newcap) { return resizeRecords(zanmultstruct::multelem, newcap); }

int zanmultinitresize_(int, int newcap) {
  return resizeRecords(zanmultstruct::multeleminit, newcap);
}

// If the second array fails, the first stays allocated and elementsexist is not set; zanmultfree_
// releases it.
bool zanmultcreateelements(int capacity) {
  using namespace zanmultstruct;
  if (zanmultresize_(0, 0, capacity) != 0 || zanmultinitresize_(0, capacity) != 0) return false;
  elementsexist = true;
  return true;
}

void zanmultfreework() {
  // Each record is reassigned whole: its arrays go, its capacities start again.
  zanmultwork = {};
  zanmultmetiswork = {};
  zanmultdecompwork = {};
  zanmultinitwork = {};
}

bool zanmultnodework(int maxnind) {
  using zanmultstruct::mult;
  ZanMultWork& w = zanmultwork;
  const int V = mult.maxvars, T = mult.maxterms, N = maxnind;
  // Number of box vertices, 2 to the power V, with the exponent held to 0..22 so the shift stays
  // within an int: V = 3 gives 8, V = 30 gives 4194304.
  const int VC = 1 << std::min(std::max(V, 0), 22);
  bool ok = ints(w.markvars, V) && ints(w.vars, V) && ints(w.worka, V) && ints(w.vert, V) &&
            ints(w.oldlo, V) && ints(w.oldup, V) && ints(w.newlo, V) && ints(w.newup, V) &&
            ints(w.v0, V) && ints(w.startindices, T + 1) && ints(w.indices, N) &&
            ints(w.rptterm, T) && ints(w.markterms, T) && ints(w.basm, V * (V + 1)) &&
            ints(w.basmdec, V + 1) && logicals(w.vertenter, V) &&
            logicals(w.vertentermax, V) && logicals(w.vertentermax2, V);
  for (Array1<double>* a : {&w.rworka, &w.alfa, &w.rhs, &w.xb, &w.yb, &w.cb, &w.y, &w.z})
    ok = ok && reals(*a, V + 1);
  // basml has room for a full square of order V + 1 and basmu for a packed triangle of the same
  // order: V = 3 gives 16 and 10 entries.
  ok = ok && reals(w.coeff, T + V) && reals(w.coeff1, T) && reals(w.lc1, V) &&
       reals(w.uc1, V) && reals(w.y1, V) && reals(w.endpoint, V) &&
       reals(w.basml, (V + 1) * (V + 1)) && reals(w.basmu, (V + 1) * (V + 2) / 2) &&
       reals(w.w, 2 * (V + 1));
  // The test uses the smallest element: one element of at most 22 variables is enough to need the
  // vertex tables. If all are larger, they are not sized here.
  if (mult.minvars <= 22)
    ok = ok && ints(w.vertexlist, VC) && reals(w.lpc, VC) && logicals(w.inbasis, VC);
  // The root elements are empty: their work arrays hold nothing.
  ZanMultInitWork& r = zanmultinitwork;
  ok = ok && ints(r.vertenterinit, 0) && ints(r.varsinit, 0) && reals(r.lc2, 0) &&
       reals(r.uc2, 0) && ints(r.indicesinit, 0) && reals(r.coeffinit, 0) &&
       ints(r.vertexlistinit, 1) && ints(r.startindicesinit, 1) && ints(r.llist, 1);
  return ok;
}

void zanmultfree_() {
  using namespace zanmultstruct;
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<ZanMultElem>().swap(multelem);
  std::vector<ZanMultInitElem>().swap(multeleminit);
  elementsexist = false;
  zanmultfreework();
}

// ---- The dump ---------------------------------------------------------------------------

namespace {

void writeList(const char* name, const Array1<int>& a, int n) {
  std::vector<zanio::Item> items{name};
  // The count is also capped by the array's size, so an array that was never sized prints only its
  // name.
  for (int i = 1; i <= n && i <= a.size(); ++i) items.emplace_back(a(i));
  zanio::writefree(zanio::kScreen, zanio::Items(items.data(), items.size()));
}

void writeReals(const char* name, const Array1<double>& a, int n) {
  std::vector<zanio::Item> items{name};
  for (int i = 1; i <= n && i <= a.size(); ++i) items.emplace_back(a(i));
  zanio::writefree(zanio::kScreen, zanio::Items(items.data(), items.size()));
}

}  // namespace

void zanmultprintdata_(int flag) {
  using namespace zanmultstruct;
  if (flag == 0) return;
  // Row elements come before firstprod: with firstprod 4 and nelem 6 there are 3 row and 3 product
  // elements. The initial firstprod of 0 gives 0 rows, not -1.
  const int nrow = std::max(mult.firstprod - 1, 0);
  zanio::write(zanio::kScreen, "(a, i8, a, i8, a, i8)",
               {" Multilinear elements:", mult.nelem, "  row elements:", nrow,
                "  product elements:", mult.nelem - nrow});
  zanio::write(zanio::kScreen, "(a, i6, a, i6, a, i6, a, i6, a, i8, a, i6)",
               {" variables", mult.minvars, " to", mult.maxvars, "  terms", mult.minterms, " to",
                mult.maxterms, "  nonzeros", mult.nnzcut, "  split rows", mult.nsplit});
  // The size check matters after zanmultfree_, which empties multelem but leaves mult.nelem as it
  // was.
  for (int k = 1; k <= mult.nelem && k <= static_cast<int>(multelem.size()); ++k) {
    const ZanMultElem& e = elem(k);
    zanio::write(zanio::kScreen, "(a, i6, a, i4, a, i4, a, i5, a, i2, a, i3, a, i2)",
                 {" element", k, ": nvars", e.nvars, " nterms", e.nterms, " nind", e.nind,
                  " sense", e.sense, " maxdeg", e.maxdeg, " inactive", e.inactive});
    writeList("   vars", e.vars, e.nvars);
    if (k < mult.firstprod) {
      writeList("   termpos", e.termpos, e.nterms);
      writeList("   termstart", e.termstart, e.nterms + 1);
      writeList("   termvars", e.termvars, e.nind);
      writeList("   rptterm", e.rptterm, e.nterms);
      writeReals("   fixc", e.fixc, e.nterms);
    } else {
      // A product element has nterms 0 and no term lists, but it still carries one constant
      // factor, so the length is given as 1.
      writeReals("   fixc", e.fixc, 1);
    }
  }
}
