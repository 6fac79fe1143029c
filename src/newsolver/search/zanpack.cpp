// Packed node bounds, bit fields and node basis records. Packed storage is addressed byte by
// byte through memcpy, so the real arrays that hold it are never read as another type.
#include "newsolver/search/zanpack.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "newsolver/core/zanspace.h"

namespace {

// Integer bounds beyond this magnitude are stored at it and read back as unbounded.
constexpr std::int32_t kIntCap = 2147483647;

unsigned char* bytes(double* p) { return reinterpret_cast<unsigned char*>(p); }
const unsigned char* bytes(const double* p) { return reinterpret_cast<const unsigned char*>(p); }

std::uint32_t getWord(const unsigned char* base, int k) {
  std::uint32_t w;
  std::memcpy(&w, base + 4 * static_cast<long>(k), sizeof w);
  return w;
}
void setWord(unsigned char* base, int k, std::uint32_t w) {
  std::memcpy(base + 4 * static_cast<long>(k), &w, sizeof w);
}

// A count of zero or less gives 0, so an empty section takes no space; ceilDiv(65, 64) is 2.
int ceilDiv(int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// Bytes of the binary and general-integer sections, each rounded up to whole 8-byte words.
int binaryBytes(int nbin) { return 8 * ceilDiv(nbin, 64); }
// Two 32-bit integers share a word, so 3 integers take 16 bytes, the last 4 of them padding.
int integerBytes(int ndisc) { return 8 * ceilDiv(ndisc, 2); }

// The value an integer variable's bound is stored as: lower bounds (mode 1) round up unless
// within tol above an integer, upper bounds (mode 0) round down unless within tol below one.
double roundedBound(double v, double tol, int mode) {
  // With tol 1e-6 a lower bound of 2.0000001 is stored as 2, while 2.3 becomes 3.
  if (mode == 1) {
    const double f = std::floor(v);
    return v - f < tol ? f : std::ceil(v);
  }
  // The mirror case: 2.9999999 is stored as 3, while 2.7 becomes 2.
  if (mode == 0) {
    const double u = std::ceil(v);
    return u - v < tol ? u : std::floor(v);
  }
  return v;
}

// The range tests must come before the cast, because converting a NaN or an out-of-range double to
// an integer is undefined. NaN is stored at the upper cap.
std::int32_t toInt32(double v) {
  if (std::isnan(v) || v >= static_cast<double>(kIntCap)) return kIntCap;
  if (v < -static_cast<double>(kIntCap)) return -kIntCap;
  return static_cast<std::int32_t>(v);
}

// The caps themselves count as unbounded, so a true bound of exactly 2147483647 can't be told from
// infinity once it has been packed.
double fromInt32(std::int32_t k) {
  if (k >= kIntCap) return zanspace.infinity;
  if (k <= -kIntCap) return -zanspace.infinity;
  return static_cast<double>(k);
}

// Each field is replaced by reading its word, clearing its bits and writing the word back, so
// neighbouring fields and unused bits keep their contents and the target needs no clearing. With b
// = 2, i = 17 lies at bit 34, which is word word0 + 1, shift 2. A field never straddles two words
// only because b divides 32.
void storeFields(unsigned char* base, int word0, const Array1<int>& values, int n, int b) {
  // Shifting a 32-bit value by 32 is undefined, so the full-width mask is a case of its own.
  const std::uint32_t mask = (b >= 32) ? 0xffffffffu : ((1u << b) - 1u);
  for (int i = 0; i < n; ++i) {
    const int p = i * b;
    const int k = word0 + p / 32;
    const int shift = p % 32;
    std::uint32_t w = getWord(base, k) & ~(mask << shift);
    w |= (static_cast<std::uint32_t>(values(i + 1)) & mask) << shift;
    setWord(base, k, w);
  }
}

// Fields come back unsigned: for b below 32 the result lies in 0 .. 2^b - 1, whatever sign the
// stored value had.
void retrieveFields(const unsigned char* base, int word0, Array1<int>& values, int n, int b) {
  const std::uint32_t mask = (b >= 32) ? 0xffffffffu : ((1u << b) - 1u);
  for (int i = 0; i < n; ++i) {
    const int p = i * b;
    values(i + 1) = static_cast<int>((getWord(base, word0 + p / 32) >> (p % 32)) & mask);
  }
}

}  // namespace

// This must agree with the section offsets in zanstorevalues_, or slots would overlap. For 70
// binaries, 3 integers and 2 continuous variables it gives 2 + 2 + 2 = 6 words.
int zanstorespace_(int nbin, int ndisc, int ncont) {
  return ceilDiv(nbin, 64) + ceilDiv(ndisc, 2) + (ncont > 0 ? ncont : 0);
}

void zanstorebinaries(double* vec, const Array1<double>& x, double tol, int nbin,
                      const Array1<int>& indbin, int mode) {
  unsigned char* b = bytes(vec);
  std::memset(b, 0, static_cast<std::size_t>(binaryBytes(nbin)));
  // Item i sits in byte i / 8 at bit i % 8, so i = 10 is bit 2 of byte 1. The section was zeroed
  // above, so only ones need writing; any nonzero rounded value counts as one.
  for (int i = 0; i < nbin; ++i)
    if (roundedBound(x(indbin(i + 1)), tol, mode) != 0)
      b[i / 8] = static_cast<unsigned char>(b[i / 8] | (1u << (i % 8)));
}

void zanstoreintegers(double* vec, const Array1<double>& x, double tol, int ndisc,
                      const Array1<int>& inddisc, int mode) {
  unsigned char* b = bytes(vec);
  // Zeroing first gives the unused half of the last word a defined value when ndisc is odd.
  std::memset(b, 0, static_cast<std::size_t>(integerBytes(ndisc)));
  for (int i = 0; i < ndisc; ++i) {
    const std::int32_t k = toInt32(roundedBound(x(inddisc(i + 1)), tol, mode));
    std::memcpy(b + 4 * i, &k, sizeof k);
  }
}

// Doubles are copied bit for bit with neither rounding nor tolerance, so infinite bounds survive
// unchanged.
void zanstorecontinuous(double* vec, const Array1<double>& x, int ncont,
                        const Array1<int>& indcont) {
  for (int i = 0; i < ncont; ++i) {
    const double v = x(indcont(i + 1));
    std::memcpy(bytes(vec) + 8 * static_cast<long>(i), &v, sizeof v);
  }
}

void zanretrievebinaries(const double* vec, Array1<double>& x, int nbin,
                         const Array1<int>& indbin) {
  const unsigned char* b = bytes(vec);
  for (int i = 0; i < nbin; ++i) x(indbin(i + 1)) = ((b[i / 8] >> (i % 8)) & 1u) ? 1.0 : 0.0;
}

void zanretrieveintegers(const double* vec, Array1<double>& x, int ndisc,
                         const Array1<int>& inddisc) {
  const unsigned char* b = bytes(vec);
  for (int i = 0; i < ndisc; ++i) {
    std::int32_t k;
    std::memcpy(&k, b + 4 * i, sizeof k);
    x(inddisc(i + 1)) = fromInt32(k);
  }
}

void zanretrievecontinuous(const double* vec, Array1<double>& x, int ncont,
                           const Array1<int>& indcont) {
  for (int i = 0; i < ncont; ++i) {
    double v;
    std::memcpy(&v, bytes(vec) + 8 * static_cast<long>(i), sizeof v);
    x(indcont(i + 1)) = v;
  }
}

// The sections follow each other as binaries, integers, continuous, each starting on a whole word.
// The slot records no counts, so zanretrievevalues_ must be given the same counts and index lists.
void zanstorevalues_(double* vec, const Array1<double>& x, double tol, int nbin,
                     const Array1<int>& indbin, int ndisc, const Array1<int>& inddisc,
                     int ncont, const Array1<int>& indcont, int mode) {
  const int wb = binaryBytes(nbin) / 8;
  const int wi = integerBytes(ndisc) / 8;
  if (nbin > 0) zanstorebinaries(vec, x, tol, nbin, indbin, mode);
  if (ndisc > 0) zanstoreintegers(vec + wb, x, tol, ndisc, inddisc, mode);
  if (ncont > 0) zanstorecontinuous(vec + wb + wi, x, ncont, indcont);
}

void zanretrievevalues_(const double* vec, Array1<double>& x, int nbin, const Array1<int>& indbin,
                        int ndisc, const Array1<int>& inddisc, int ncont,
                        const Array1<int>& indcont) {
  const int wb = binaryBytes(nbin) / 8;
  const int wi = integerBytes(ndisc) / 8;
  if (nbin > 0) zanretrievebinaries(vec, x, nbin, indbin);
  if (ndisc > 0) zanretrieveintegers(vec + wb, x, ndisc, inddisc);
  if (ncont > 0) zanretrievecontinuous(vec + wb + wi, x, ncont, indcont);
}

// The result counts 32-bit words, not doubles. For n = 40, b = 2 the fields need 78 / 32 + 1 = 3
// words, rounded up to 8.
int zanspaceboundedintegers_(int n, int b) {
  if (n <= 0) return 0;
  const int words = ((n - 1) * b) / 32 + 1;
  return 8 * ceilDiv(words, 8);
}

void zanstoreboundedintegers_(double* words, const Array1<int>& values, int n, int b) {
  storeFields(bytes(words), 0, values, n, b);
}

void zanretrieveboundedintegers_(const double* words, Array1<int>& values, int n, int b) {
  retrieveFields(bytes(words), 0, values, n, b);
}

// The cut statuses come last, so every offset depends on ncols and nroot alone. With ncols = 100
// and nroot = 50 the columns start at word 1, the root rows at word 9 and the cuts at word 17.
void zancompressbase_(double* rec, const Array1<int>& cstat, const Array1<int>& rstat,
                      const Array1<int>& cutstat, int ncols, int nroot, int ncuts) {
  unsigned char* b = bytes(rec);
  setWord(b, 0, static_cast<std::uint32_t>(ncuts));
  const int rootAt = 1 + zanspaceboundedintegers_(ncols, 2);
  const int cutAt = rootAt + zanspaceboundedintegers_(nroot, 2);
  storeFields(b, 1, cstat, ncols, 2);
  storeFields(b, rootAt, rstat, nroot, 2);
  storeFields(b, cutAt, cutstat, ncuts, 2);
}

void zanuncompressbase_(const double* rec, Array1<int>& cstat, Array1<int>& rstat,
                        Array1<int>& cutstat, int ncols, int nroot, int& ncuts) {
  const unsigned char* b = bytes(rec);
  // The stored count drives the last unpacking below, so cutstat must already have room for that
  // many entries; ncols and nroot must equal those used when writing.
  ncuts = static_cast<int>(getWord(b, 0));
  const int rootAt = 1 + zanspaceboundedintegers_(ncols, 2);
  const int cutAt = rootAt + zanspaceboundedintegers_(nroot, 2);
  retrieveFields(b, 1, cstat, ncols, 2);
  retrieveFields(b, rootAt, rstat, nroot, 2);
  retrieveFields(b, cutAt, cutstat, ncuts, 2);
}

// The integers fill the record ahead of the basis: 5 of them take 20 bytes, and zanbasisoffset
// then puts the basis at 8-byte word 3, which is byte 24.
void zansaveintsol_(double* rec, const Array1<int>& intsol, int numint) {
  for (int i = 0; i < numint; ++i) {
    const std::int32_t k = intsol(i + 1);
    std::memcpy(bytes(rec) + 4 * static_cast<long>(i), &k, sizeof k);
  }
}

void zangetintsol_(const double* rec, Array1<int>& intsol, int numint) {
  for (int i = 0; i < numint; ++i) {
    std::int32_t k;
    std::memcpy(&k, bytes(rec) + 4 * static_cast<long>(i), sizeof k);
    intsol(i + 1) = k;
  }
}
