// Bilinear family: its record, the templates, the assembly's scratch record and their release.
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/bil/zanbilwork.h"

namespace zanbilstruct {

// Holds the state the bilinear family shares: the assembly fills the template arrays and their
// counts in bil, and the node routines loop over those counts to build rows.
ZanBilRecord bil;
Array1<int> statiaref, statcuttyp, statrowid, stataref, statjaref;
Array1<int> initiaref, initrowid, initcolid, initaref, initjaref;
Array1<int> cutssumid, cutscolid, cutsbilid, cutsialin, cutsjalin;

int zanbilrowcount() {
  return bil.nstat1 + bil.nstat2 + bil.nstat3 + bil.totinit + bil.totbfcuts + bil.totsubcuts;
}

// Compares neighbours only, so equal columns must be adjacent, as the templates' increasing order
// ensures: 3, 3, 5 gives 2; first > last gives 0.
int zanbildistinct(const Array1<int>& cols, int first, int last) {
  int count = 0;
  for (int k = first; k <= last; ++k)
    if (k == first || cols(k) != cols(k - 1)) ++count;
  return count;
}

}  // namespace zanbilstruct

ZanBilWork zanbilwork;

// Leaves bil untouched, so its template counts outlive the emptied arrays until the caller resets
// them, as the assembly does.
void zanbilfree_() {
  using namespace zanbilstruct;
  for (Array1<int>* a : {&statiaref, &statcuttyp, &statrowid, &stataref, &statjaref,
                         &initiaref, &initrowid, &initcolid, &initaref, &initjaref, &cutssumid,
                         &cutscolid, &cutsbilid, &cutsialin, &cutsjalin})
    *a = {};
  zanbilwork = {};
}
