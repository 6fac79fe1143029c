// State that the Ipopt wrapper shares with its evaluation callbacks, and the callbacks.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/local/zanipoptlib.h"

/// The Ipopt exchange record (one per process); arrays grow on demand and are kept.
struct ZanIpoptRecord {
  int nnobj_struct = 0;       ///< nonlinear objective variables
  int nnjac_struct = 0;       ///< nonlinear row variables
  int nncon_struct = 0;       ///< nonlinear rows
  int ne_struct = 0;          ///< Jacobian nonzeros
  int nejac_struct = 0;       ///< nonzeros of the nonlinear Jacobian block
  int neobj_struct = 0;       ///< listed linear objective entries (zannlpsstruct xind/cobj)
  int lastcalled_struct = 0;  ///< cache: 0 none, 1 objective and gradient, 2 rows and Jacobian
  int stopipopt = 0;          ///< 1 asks the library to stop at its next iteration
  double f_struct = 0;        ///< cached objective value
  Array1<double> a_struct;    ///< real(ne): value of each nonzero as handed over
  Array1<int> acon_struct;    ///< int(ne): column of each nonzero
  Array1<int> avar_struct;    ///< int(ne): row of each nonzero
  Array1<int> gindex;         ///< int(nejac): positions of the block's nonzeros
  Array1<double> jacobian_struct;   ///< real(ne): cached Jacobian values
  Array1<double> constrain_struct;  ///< real(max(M,1)): cached row values
  Array1<double> g;           ///< real(max(M,1)): row values returned by the library
  Array1<double> zl;          ///< real(n): lower-bound multipliers returned by the library
  Array1<double> zu;          ///< real(n): upper-bound multipliers returned by the library
};

/// The Ipopt exchange record.
extern ZanIpoptRecord zanipoptstruct;

extern "C" {
/// Objective value at x (n variables, 0-based); ierr 1 on a failed evaluation.
void zanipoptf_(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, double* f, ZanIpoptInt* idat,
                double* dat, ZanIpoptInt* ierr);
/// Row values g(1..m) at x.
void zanipoptg_(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, ZanIpoptInt* m, double* g,
                ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
/// Objective gradient at x.
void zanipoptgradf_(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, double* grad,
                    ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
/// Task 0: the Jacobian's structure (1-based rows and columns); otherwise its values at x.
void zanipoptjacg_(ZanIpoptInt* task, ZanIpoptInt* n, double* x, ZanIpoptInt* newx,
                   ZanIpoptInt* m, ZanIpoptInt* nz, ZanIpoptInt* rows, ZanIpoptInt* cols,
                   double* values, ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
/// No Hessian is supplied: always ierr 1.
void zanipopthess_(ZanIpoptInt* task, ZanIpoptInt* n, double* x, ZanIpoptInt* newx,
                   double* objfact, ZanIpoptInt* m, double* lambda, ZanIpoptInt* newlam,
                   ZanIpoptInt* nnzh, ZanIpoptInt* irnh, ZanIpoptInt* icnh, double* values,
                   ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
/// Per-iteration callback: turns a raised stop flag into a stop request.
void zanipoptcb_(ZanIpoptInt* algmode, ZanIpoptInt* iter, double* obj, double* infpr,
                 double* infdu, double* mu, double* dnorm, double* regusize, double* alphadu,
                 double* alphapr, ZanIpoptInt* lstrial, ZanIpoptInt* idat, double* dat,
                 ZanIpoptInt* istop);
}

/// Numerical factorisations of the interior-point library's MUMPS solver in the current (or
/// last) interior-point solve: those passed on to MUMPS, and those refused because the local
/// time budget was used up.
struct ZanMumpsCounts {
  long factorisations = 0;
  long refused = 0;
};
/// The counts of the current solve.
const ZanMumpsCounts& zanmumpscounts();
/// Starts the counts of a new interior-point solve (called just before the library solves).
void zanmumpsnewsolve();
