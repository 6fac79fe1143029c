// Packed layouts of a node's stored bounds, open-interval flags, integer solution and LP
// basis. Packed storage is a run of 8-byte words held in real arrays (the node store's zl,
// zu, zlop, zrop and bases); the routines take the address of the first word of a slot, e.g.
// zanslotwords(zl, slot, boundsspace). Bit fields live in 32-bit words, word k at byte 4k.
// Value arrays (x, index lists, statuses) are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"

/// Address of the first word of slot `slot` (1-based) in an array of `width` words per slot.
inline double* zanslotwords(Array1<double>& a, int slot, int width) {
  return a.data() + static_cast<long>(slot - 1) * width;
}
/// Read-only form of zanslotwords.
inline const double* zanslotwords(const Array1<double>& a, int slot, int width) {
  return a.data() + static_cast<long>(slot - 1) * width;
}

// ---- Packed bound vectors -----------------------------------------------------------------

/// Words of a packed bound vector: ceil(nbin/64) + ceil(ndisc/2) + ncont.
[[nodiscard]] int zanstorespace_(int nbin, int ndisc, int ncont);
/// Packs x(indbin(i)) as bits, x(inddisc(i)) as 32-bit integers and x(indcont(i)) as doubles.
/// Integer values are rounded with tol: mode 1 lower bounds (up unless within tol above an
/// integer), mode 0 upper bounds (down unless within tol below one), other modes unrounded.
void zanstorevalues_(double* vec, const Array1<double>& x, double tol, int nbin,
                     const Array1<int>& indbin, int ndisc, const Array1<int>& inddisc,
                     int ncont, const Array1<int>& indcont, int mode);
/// Writes the packed values back into x at the same indices; other entries stay. Integer
/// bounds stored at the cap +-2147483647 come back as +-zanspace.infinity.
void zanretrievevalues_(const double* vec, Array1<double>& x, int nbin, const Array1<int>& indbin,
                        int ndisc, const Array1<int>& inddisc, int ncont,
                        const Array1<int>& indcont);
/// The binary section alone of zanstorevalues_ (bits from byte 0 of vec).
void zanstorebinaries(double* vec, const Array1<double>& x, double tol, int nbin,
                      const Array1<int>& indbin, int mode);
/// The general-integer section alone (32-bit integers from byte 0 of vec).
void zanstoreintegers(double* vec, const Array1<double>& x, double tol, int ndisc,
                      const Array1<int>& inddisc, int mode);
/// The continuous section alone (doubles from word 0 of vec).
void zanstorecontinuous(double* vec, const Array1<double>& x, int ncont,
                        const Array1<int>& indcont);
/// Reads back a binary section written by zanstorebinaries.
void zanretrievebinaries(const double* vec, Array1<double>& x, int nbin, const Array1<int>& indbin);
/// Reads back a general-integer section written by zanstoreintegers.
void zanretrieveintegers(const double* vec, Array1<double>& x, int ndisc,
                         const Array1<int>& inddisc);
/// Reads back a continuous section written by zanstorecontinuous.
void zanretrievecontinuous(const double* vec, Array1<double>& x, int ncont,
                           const Array1<int>& indcont);

// ---- Fields of b bits (b = 1 flags, b = 2 basis statuses; b divides 32) -----------------

/// 32-bit words for n values of b bits: floor((n-1)*b/32) + 1 rounded up to a multiple of 8;
/// 0 for n <= 0.
[[nodiscard]] int zanspaceboundedintegers_(int n, int b);
/// Packs values(1..n), each 0 .. 2^b - 1, into the 32-bit words starting at byte 0 of words.
void zanstoreboundedintegers_(double* words, const Array1<int>& values, int n, int b);
/// Unpacks n values of b bits into values(1..n).
void zanretrieveboundedintegers_(const double* words, Array1<int>& values, int n, int b);

// ---- Node basis records -------------------------------------------------------------------

/// Writes a compressed basis at the start of rec: 32-bit word 0 holds ncuts, then the
/// column, root-row and cut statuses (0..3, from index 1) in 2-bit fields.
void zancompressbase_(double* rec, const Array1<int>& cstat, const Array1<int>& rstat,
                      const Array1<int>& cutstat, int ncols, int nroot, int ncuts);
/// Reads ncuts from word 0 of rec and unpacks the three status arrays (sized by the caller).
void zanuncompressbase_(const double* rec, Array1<int>& cstat, Array1<int>& rstat,
                        Array1<int>& cutstat, int ncols, int nroot, int& ncuts);
/// Copies intsol(1..numint) as 32-bit integers to the start of a node basis record.
void zansaveintsol_(double* rec, const Array1<int>& intsol, int numint);
/// Copies them back into intsol(1..numint).
void zangetintsol_(const double* rec, Array1<int>& intsol, int numint);
/// 8-byte word (0-based) of a node basis record at which the compressed basis starts.
[[nodiscard]] inline int zanbasisoffset(int numint) { return (numint + 1) / 2; }
