// The selections of the feasibility test: the flags every test keeps for the integer block,
// and the tests of I alone, of T alone and of I with S and the first half of T.
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"

// Turns a choice of index lists into the flags that zaniismain_ then tests. The flags are wiped
// first, so nothing carries over from the last test, and the chosen sets are laid over the integer
// block. The lists and the split positions testlot1 and testupt1 must be set before the call; the
// verdict comes back in testclass and status.
void zaniisintegerflags_() {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  for (int i = 1; i <= w.locon.size(); ++i) w.locon(i) = 0, w.upcon(i) = 0;
  for (int j = 1; j <= s.norig; ++j) {
    // With iisint 0 the bounds of the whole integer block stay on; otherwise only those of its
    // columns of type 1 do.
    const bool set = j <= s.numint && (s.iisint == 0 || s.typeofvar(j) == 1);
    w.lovar(j) = w.upvar(j) = set ? 1 : 0;
  }
}

void zaniistestfeas_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
                     int& status, int& emptyvar, int mode, int& testclass) {
  const ZanSpace& s = zanspace;
  ZanIisWork& w = zaniiswork;
  zaniisintegerflags_();
  const auto sides = [&](const Array1<int>& lo, int nlo, const Array1<int>& up, int nup) {
    for (int k = 1; k <= nlo; ++k) w.locon(lo(k)) = 1;
    for (int k = 1; k <= nup; ++k) w.upcon(up(k)) = 1;
  };
  const auto bounds = [&](const Array1<int>& lo, int nlo, const Array1<int>& up, int nup) {
    for (int k = 1; k <= nlo; ++k) w.lovar(lo(k)) = 1;
    for (int k = 1; k <= nup; ++k) w.upvar(up(k)) = 1;
  };
  if (mode == 1) {
    if (s.debug > 39) zanio::writefree(s.dout, {">>> Testing iis for feas."});
    zaniisupdatemark_(1);
  } else if (mode == 2) {
    if (s.debug > 39) zanio::writefree(s.dout, {">>> Testing test for feas."});
    sides(w.iistestloconlist, w.mtestlocon, w.iistestupconlist, w.mtestupcon);
    bounds(w.iistestlolist, w.mtestlo, w.iistestuplist, w.mtestup);
  } else {
    if (s.debug > 39) zanio::writefree(s.dout, {">>> Testing I + S + T1 for feas"});
    zaniisupdatemark_(1);
    sides(w.iissetloconlist, w.msetlocon, w.iissetupconlist, w.msetupcon);
    // The split positions are one past the end of T1: with mtestlocon 5, testlot1 is 3 and entries
    // 1 and 2 are flagged.
    sides(w.iistestloconlist, w.testlot1 - 1, w.iistestupconlist, w.testupt1 - 1);
  }
  zaniismain_(xlo, xup, n, m, args, status, emptyvar, testclass);
}
