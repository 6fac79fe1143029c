// Node bases and the LP state at the start and end of a node: packing the node LP's basis
// into a node record, loading it back, and the node start and end services of the search.
#include <cstdint>
#include <cstring>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/search/zanpack.h"

namespace {

int laststarted = -2;  // the node started last, kept for the whole run

// 32-bit words that a packed basis with these counts takes.
int basiswords(int ncols, int nroot, int ncuts) {
  return 1 + zanspaceboundedintegers_(ncols, 2) + zanspaceboundedintegers_(nroot, 2) +
         zanspaceboundedintegers_(ncuts, 2);
}

// Word 0 of a packed basis: the cut count, negative for "no basis stored".
std::int32_t countword(const double* rec) {
  std::int32_t k = 0;
  std::memcpy(&k, rec, sizeof k);
  return k;
}

void markabsent(double* rec) {
  const std::int32_t none = -1;
  std::memcpy(rec, &none, sizeof none);
}

// 8-byte words of a node record left for the basis after the integer solution.
int basiscapacity() { return zanspace.baslen - zanbasisoffset(zanspace.numint); }

}  // namespace

void zanstorebase_(double* rec, int cap) {
  ZanRowMngt& s = zanrowmngtstruct;
  if (cap <= 0) return;
  int k = s.maxrowbase - s.rootsizerow;
  if (k > s.gcutsizerow) k = s.gcutsizerow;
  if (k < 0) k = 0;
  if (basiswords(s.lpnumcols, s.rootsizerow, k) > 2 * cap || s.cstat.size() < s.lpnumcols ||
      s.rstat.size() < s.rootsizerow) {
    markabsent(rec);  // does not fit the record: nothing is kept
    return;
  }
  zanlpcompressbase_(rec, s.cstat, s.rstat, s.gbase, s.lpnumcols, s.rootsizerow, k);
}

void zanexpandbase_(const double* rec) {
  ZanRowMngt& s = zanrowmngtstruct;
  const std::int32_t stored = countword(rec);
  if (stored < 0 || stored > s.gcutsizerow) return;  // no basis, or one of an older store
  if (zanmem::zanresizeint(s.rstat, s.lpnumrows > s.rstat.size() ? s.lpnumrows : s.rstat.size()) ||
      zanmem::zanresizeint(s.cstat, s.lpnumcols > s.cstat.size() ? s.lpnumcols : s.cstat.size()))
    return;
  int k = 0;
  zanlpuncompressbase_(rec, s.cstat, s.rstat, s.gbase, s.lpnumcols, s.rootsizerow, k);
  if (k > 0) {
    for (int i = s.rootsizerow + 1; i <= s.lpnumrows; ++i) s.rstat(i) = 0;
    for (int i = 1; i <= k; ++i)
      if (s.glpind(i) >= 0 && s.glpind(i) <= s.lpnumrows) s.rstat(s.glpind(i)) = s.gbase(i);
  }
  zanlpcopybase_(s.lpid, s.cstat, s.rstat);
}

void zannodestart_(int id, int parentid, const double* record) {
  const ZanSpace& z = zanspace;
  ZanMipStruct& mip = zanmipstruct;
  mip.nodeid = id;
  ++mip.nodecnt;
  ++mip.nodesfromlastmipnlp;
  const int off = zanbasisoffset(z.numint);
  if (id != 1 && record != nullptr) {
    const bool hasintsol = z.numint > 0 && z.baslen >= off;
    if (z.miprel > 0 && hasintsol && zanmem::zanchksizeint(mip.intsol, z.numint) == 0)
      zangetintsol_(record, mip.intsol, z.numint);
    if (laststarted != parentid) {
      zanpreparelp_();
      if (z.baskp == 1 && basiscapacity() > 0) zanexpandbase_(record + off);
      if (z.miprel > 0) {
        loadrootcg_();
        loadrootimpl2_();
      }
    }
  }
  laststarted = id;
}

void zannodeend_(double* record) {
  const ZanSpace& z = zanspace;
  if (record == nullptr) return;
  const int off = zanbasisoffset(z.numint);
  if (z.miprel > 0 && z.numint > 0 && z.baslen >= off && zanmipstruct.intsol.size() >= z.numint)
    zansaveintsol_(record, zanmipstruct.intsol, z.numint);
  if (z.baskp == 1 && basiscapacity() > 0) zanstorebase_(record + off, basiscapacity());
}

int zanlastnodestarted_() { return laststarted; }
