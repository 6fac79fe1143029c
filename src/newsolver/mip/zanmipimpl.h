// The implication store: "binary x = 1 (or 0) implies y >= v (or y <= v)" for variables y that
// are not binary, from the two-entry rows at assembly and from probing. Linked lists per
// column: a binary column's list holds the implications it triggers (chain implnext), any
// other column's list the implications that bound it (chain implnext2). New entries go to the
// head, so putting back the heads saved at the root with their count hides later entries.
// Also the implication cuts separated from the store at an LP point. Columns are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmiplayer.h"

struct ZanMipImplStruct {
  int numimpls = 0;         ///< implications stored
  int maximpls = 0;         ///< capacity: 1000 at set-up
  int numimplsrt = 0;       ///< implications stored when the root heads were saved
  int totalnumimpls = 0;    ///< implications ever stored
  int maximplcuts = 0;      ///< 12 after set-up; no separation while 0
  int nimplcutsgen = 0;     ///< implication cuts put into the local pool
  Array1<int> impladj;      ///< the implied column y
  Array1<int> impladj2;     ///< the triggering binary column x
  Array1<double> implvalue; ///< the bound v
  Array1<int> impltype1;    ///< logical: x = 1 triggers (else x = 0)
  Array1<int> impltypeb;    ///< logical: a lower bound y >= v (else y <= v)
  Array1<int> implnext;     ///< next implication of the same trigger, 0 at the end
  Array1<int> implnext2;    ///< next implication of the same implied column, 0 at the end
  Array1<int> impllast;     ///< numcols list heads
  Array1<int> impllastrt;   ///< the heads saved at the root
};
extern ZanMipImplStruct zanmipimplstruct;

/// Stores x = 1 (one) or x = 0 implies y >= v (lower) or y <= v; dropped as a duplicate (same
/// y, trigger and kind, value within 0.01), when 5000 are stored, or when the store cannot grow.
void storeimplication2_(int x, int y, double v, bool one, bool lower);
/// The same for the set-up's implications, with unbounded growth.
void storeoriginalimplication2_(int x, int y, double v, bool one, bool lower);
/// After probing binary column col: the bounds of the non-binary variables that the probe
/// boxes (x = 0: lb0/ub0, x = 1: lb1/ub1) tightened against the node box lo/up by more than 0.01.
void zanmipstoreimpl2_(int col, int n, const Array1<double>& lo, const Array1<double>& up,
                       const Array1<double>& lb0, const Array1<double>& ub0,
                       const Array1<double>& lb1, const Array1<double>& ub1);
/// Before probing binary column col: its x = 0 implications into box 0, x = 1 into box 1.
void loadimplications_(int col, int n, Array1<double>& lb0, Array1<double>& ub0,
                       Array1<double>& lb1, Array1<double>& ub1);
/// The x = 1 implications of col applied to one box; changed 1 when a bound moved.
void loadimplicationsone_(int col, int n, Array1<double>& lb, Array1<double>& ub, int& changed);
/// The x = 0 implications of col applied to one box; changed 1 when a bound moved.
void loadimplicationszero_(int col, int n, Array1<double>& lb, Array1<double>& ub, int& changed);
/// Saves the count and (when there are implications) the list heads.
void storerootimpl2_();
/// Puts back the saved count and heads when implications were stored since.
void loadrootimpl2_();
/// Adds lr <= cy y + coef xcol <= ur to the local pool as a local cut.
void zanmipimpladdtopool_(int y, int xcol, double cy, double coef, double lr, double ur);
/// Releases the store's arrays.
void zanmipimplfree2_();
