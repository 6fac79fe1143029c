// Array growth: the only code that sizes the growable arrays of the solver core.
//
// A check operation makes an array hold at least the requested count; when it has to grow it
// releases the old storage first, so the contents are lost. A resize operation gives the array
// exactly the requested count and keeps the common part. A request for 0 elements gets one.
// Every check and resize returns 0 on success and 1 on failure (negative size, a size beyond
// the limit of its family, or an allocation that failed) and prints nothing. Sizes are held
// against zanspace.intlengthlimit, reallengthlimit and logiclengthlimit (-1: no limit) in units
// of 2^18 integers, 2^17 reals and 2^20 logicals (2^18 for two-dimensional logicals); the
// largest unit count of a successful operation is kept in maxintlength, maxreallength and
// maxlogiclength.
#pragma once

#include <array>

#include <algorithm>

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanheap.h"

/// An eight-byte character string element.
using ZanChar8 = std::array<char, 8>;

namespace zanmem {

/// A capacity that holds `need`: `have` when it does, else the larger of `need` and `have` and
/// an eighth. A store that grows again and again by small steps is then copied a bounded
/// number of times (eight times its final size at most), without doubling a large one.
template <class N>
[[nodiscard]] constexpr N grownsize(N have, N need) {
  return need <= have ? have : std::max(need, have + have / 8);
}

// ---- One-dimensional arrays (logical arrays hold 0/1 in 32-bit integers) ----------------

/// Makes x hold at least max(n, 1) integers, indexed lo..lo+max(n,1)-1; fails for n < 0 or
/// lo < 0. An array that is large enough keeps its storage (re-indexed from lo).
[[nodiscard]] int zanchksizeint(Array1<int>& x, int n, int lo = 1);
/// Gives x exactly max(n, 1) integers indexed from lo, keeping the common leading part.
[[nodiscard]] int zanresizeint(Array1<int>& x, int n, int lo = 1);
/// Makes x hold at least max(n, 1) reals, indexed from 1.
[[nodiscard]] int zanchksizereal(Array1<double>& x, int n);
/// Gives x exactly max(n, 1) reals, keeping x(1..min(old, new)).
[[nodiscard]] int zanresizereal(Array1<double>& x, int n);
/// Makes x hold at least max(n, 1) single-precision reals (no limit, no high-water mark).
[[nodiscard]] int zanchksizereal4(Array1<float>& x, int n);
/// Gives x exactly max(n, 1) single-precision reals, keeping the common part (no limit).
[[nodiscard]] int zanresizereal4(Array1<float>& x, int n);
/// Makes x hold at least max(n, 1) logicals (0/1), indexed from 1.
[[nodiscard]] int zanchksizelogical(Array1<int>& x, int n);
/// Gives x exactly max(n, 1) logicals, keeping the common part.
[[nodiscard]] int zanresizelogical(Array1<int>& x, int n);
/// Makes x hold at least max(n, 1) one-byte characters (no limit).
[[nodiscard]] int zanchksizechar1(Array1<char>& x, int n);
/// Makes x hold at least max(n, 1) eight-byte strings (no limit).
[[nodiscard]] int zanchksizechar8(Array1<ZanChar8>& x, int n);

// ---- Two-dimensional arrays (extents max(e1,1) x max(e2,1), both indexed from 1) --------

/// Grows x when either extent is below its request, to exactly the requested extents (the
/// other extent may shrink); contents are lost then. Fails for a negative extent.
[[nodiscard]] int zanchksize2dreal(Array2<double>& x, int e1, int e2);
/// Gives x exactly the requested extents, keeping the block x(1..min e1, 1..min e2); the limit
/// is tested on that block. Fails for a negative extent.
[[nodiscard]] int zanresize2dreal(Array2<double>& x, int e1, int e2);
/// As zanchksize2dreal for integers.
[[nodiscard]] int zanchksize2dint(Array2<int>& x, int e1, int e2);
/// As zanresize2dreal for integers; a negative e1 counts as 1, a negative e2 fails.
[[nodiscard]] int zanresize2dint(Array2<int>& x, int e1, int e2);
/// As zanchksize2dreal for logicals; negative extents count as 1.
[[nodiscard]] int zanchksize2dlogical(Array2<int>& x, int e1, int e2);

// ---- Heaps --------------------------------------------------------------------------------

/// Sizes a heap of n entries (2n + 2 words) and its position array (ceil(n/2) words, at least
/// 1; held as n integers indexed from 1), each as a real check, then sets up an empty heap of
/// capacity n. The position array is not cleared. Fails for n < 0.
[[nodiscard]] int zanchksizeheap(zanheap& h, ZanHeapPos& p, int n);

// ---- Size queries (0 for an unallocated array) ------------------------------------------

/// Element count of an integer array.
int zangetsizeint(const Array1<int>& x);
/// Element count of a real array.
int zangetsizereal(const Array1<double>& x);
/// Element count of a single-precision real array.
int zangetsizereal4(const Array1<float>& x);
/// Element count of a logical array.
int zangetsizelogical(const Array1<int>& x);
/// Element count of a one-byte character array.
int zangetsizechar1(const Array1<char>& x);
/// Element count of an eight-byte string array.
int zangetsizechar8(const Array1<ZanChar8>& x);
/// Both extents of a two-dimensional integer array (0 and 0 when unallocated).
void zangetsize2dint(const Array2<int>& x, int& e1, int& e2);
/// Both extents of a two-dimensional real array.
void zangetsize2dreal(const Array2<double>& x, int& e1, int& e2);
/// Both extents of a two-dimensional logical array.
void zangetsize2dlogical(const Array2<int>& x, int& e1, int& e2);
/// Both extents of a two-dimensional single-precision real array.
void zangetsize2dreal4(const Array2<float>& x, int& e1, int& e2);

}  // namespace zanmem
