// Debug traces around the hook calls of the search: an "in" routine just before a hook with
// what the hook is given, an "out" routine just after it with what it returned. They only
// write, to the debug unit dout, and nothing at all while debug <= 9. Arrays are 1-based;
// n is the number of table rows (variables).
#pragma once

#include "newsolver/core/zanarray.h"

/// Before hook 1: the bound handed to the hook; the box table from debug 80.
void zandeb1in_(const Array1<double>& lo, const Array1<double>& up, double bound, int n,
                int debug, int dout);
/// After hook 1: its result r; the box table from debug 80.
void zandeb1out_(const Array1<double>& lo, const Array1<double>& up, int n, int r, int debug,
                 int dout);
/// Before hook 2: free and fixed binaries and general integers of the box (1..numint); the
/// box table from debug 50.
void zandeb2in_(const Array1<double>& lo, const Array1<double>& up, int n, int debug, int dout);
/// After hook 2: status, gotray and the bound value; the solution table (with the ray when
/// gotray is set) from debug 50.
void zandeb2out_(const Array1<double>& lo, const Array1<double>& up,
                 const Array1<double>& ylevel, const Array1<double>& marg, double value, int n,
                 int status, int debug, int dout);
/// Before hook 3; the candidate point from debug 40.
void zandeb3in_(const Array1<double>& x, int n, int debug, int dout);
/// After hook 3: its feasibility result.
void zandeb3out_(int isfeas, int debug, int dout);
/// Before hook 4; the box from debug 90.
void zandeb4in_(const Array1<double>& lo, const Array1<double>& up, int n, int debug, int dout);
/// After hook 4; the box and the drawn point from debug 90.
void zandeb4out_(const Array1<double>& lo, const Array1<double>& x, const Array1<double>& up,
                 int n, int debug, int dout);
/// Before hook 5; box and point from debug 60.
void zandeb5in_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                int n, int debug, int dout);
/// After hook 5; from debug 60 the violations and the suggested branching.
void zandeb5out_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                 const Array1<double>& violas, double brpoint, int n, int brvar, int brvarcomp,
                 int fixedcharge, int bropen, int debug, int dout);
/// Before hook 6; target, outer bounds, box and start point from debug 90.
void zandeb6in_(const Array1<double>& xlo, const Array1<double>& xup, const Array1<double>& lo,
                const Array1<double>& up, const Array1<double>& start, double target, int n,
                int debug, int dout);
/// After hook 6; outer bounds, box and local point from debug 91.
void zandeb6out_(const Array1<double>& xlo, const Array1<double>& xup, const Array1<double>& lo,
                 const Array1<double>& up, const Array1<double>& x, int n, int debug, int dout);
/// Before hook 7 (the calling line twice, around the point table from debug 90).
void zandeb7in_(const Array1<double>& x, int n, int debug, int dout);
/// After hook 7: the objective value.
void zandeb7out_(double f, int debug, int dout);
