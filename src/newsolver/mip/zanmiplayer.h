// Steps of the MIP layer's assembly and separation rounds: the layer's own (options, numbering
// of the binaries, row classification) and the set-up, separation and release of the cut
// families that come later (conflict graph, implications, cliques, coefficient reduction,
// knapsack and GUB covers, flow covers, pseudo-costs). Until a family exists its set-up
// reports that nothing was set up, so the separation never runs it, and it adds no cut.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmipform.h"

/// What the assembly hands to every set-up step.
struct ZanMipSetup {
  ZanMipForm form;                  ///< the linear form with its sides
  const double* xlo = nullptr;      ///< root box (element j at p[j - 1])
  const double* xup = nullptr;
  const int* typeofvar = nullptr;   ///< column types
  int n = 0;                        ///< columns
};

/// The message of every set-up step that cannot allocate its arrays.
void zanmipnomemory();
/// Reads the layer's options by name into the shared state and keeps its own copy of the
/// family switches; miprel is stored as min(miprel, noutiter).
void zanmipgetoptions_();
/// Numbers the binaries (imap, revmap) and sizes fixed0, fixed1 and intsol; false after "Not
/// enough memory to allocate miprel structures", with those five arrays released.
[[nodiscard]] bool zanmipinit_(const int* typeofvar, int numint);
/// Types and classes rows 1..m-1 and flags and counts the GUB and knapsack rows; false after
/// "Not enough memory to allocate miprel structures", with the whole layer released.
[[nodiscard]] bool zanmipclassify_(const ZanMipForm& f, const int* typeofvar);

// ---- Families that come later: set-up (true when it built its structures), separation into
// the local pool, release ----------------------------------------------------------------

[[nodiscard]] bool zanmipflowinit_(const ZanMipSetup& s);
[[nodiscard]] bool zanmipgubcovinit_(const ZanMipSetup& s);
[[nodiscard]] bool zanmipgubcovinitstruct_(const ZanMipSetup& s);
[[nodiscard]] bool zanmipinitcg_();
[[nodiscard]] bool zanmipimplinit2_(const ZanMipSetup& s);
[[nodiscard]] bool zanmipinitclq_();

void zanmipgencliquecuts_(const Array1<double>& x);
void zanmipgenimplcuts3_(const Array1<double>& x, const Array1<double>& xlo,
                         const Array1<double>& xup);
void zanmipgenknapcuts_(const Array1<double>& x);
void zanmipgengubcovcuts_(const Array1<double>& x);
void zanmipgenflowcuts_(const ZanMipForm& f, const Array1<double>& xlo,
                        const Array1<double>& xup, const Array1<double>& x);

void zanmipflowfree_();
void zanmipclqfree_();
void zanmipgubcovfree_();
