// The Ipopt library's procedural entry points that take every argument by reference (exported
// by the library without a header of their own). Integers are 32-bit, the problem handle is
// pointer-sized, and every character argument has its length appended at the end.
#pragma once

extern "C" {

using ZanIpoptInt = int;
using ZanIpoptHandle = long;

using ZanIpoptEvalF = void (*)(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, double* f,
                               ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
using ZanIpoptEvalG = void (*)(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, ZanIpoptInt* m,
                               double* g, ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
using ZanIpoptEvalGradF = void (*)(ZanIpoptInt* n, double* x, ZanIpoptInt* newx, double* grad,
                                   ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
using ZanIpoptEvalJacG = void (*)(ZanIpoptInt* task, ZanIpoptInt* n, double* x,
                                  ZanIpoptInt* newx, ZanIpoptInt* m, ZanIpoptInt* nz,
                                  ZanIpoptInt* rows, ZanIpoptInt* cols, double* values,
                                  ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
using ZanIpoptEvalHess = void (*)(ZanIpoptInt* task, ZanIpoptInt* n, double* x,
                                  ZanIpoptInt* newx, double* objfact, ZanIpoptInt* m,
                                  double* lambda, ZanIpoptInt* newlam, ZanIpoptInt* nnzh,
                                  ZanIpoptInt* irnh, ZanIpoptInt* icnh, double* values,
                                  ZanIpoptInt* idat, double* dat, ZanIpoptInt* ierr);
using ZanIpoptIntermediate = void (*)(ZanIpoptInt* algmode, ZanIpoptInt* iter, double* obj,
                                      double* infpr, double* infdu, double* mu, double* dnorm,
                                      double* regusize, double* alphadu, double* alphapr,
                                      ZanIpoptInt* lstrial, ZanIpoptInt* idat, double* dat,
                                      ZanIpoptInt* istop);

/// Creates a problem; 0 when it cannot be created.
ZanIpoptHandle ipcreate_(ZanIpoptInt* n, double* xl, double* xu, ZanIpoptInt* m, double* gl,
                         double* gu, ZanIpoptInt* nelejac, ZanIpoptInt* nelehess,
                         ZanIpoptInt* idxsty, ZanIpoptEvalF evalf, ZanIpoptEvalG evalg,
                         ZanIpoptEvalGradF evalgradf, ZanIpoptEvalJacG evaljacg,
                         ZanIpoptEvalHess evalhess);
void ipfree_(ZanIpoptHandle* problem);
/// Option setters: 0 on success, 1 on failure.
ZanIpoptInt ipaddstroption_(ZanIpoptHandle* problem, char* keyword, char* value, int klen,
                            int vlen);
ZanIpoptInt ipaddnumoption_(ZanIpoptHandle* problem, char* keyword, double* value, int klen);
ZanIpoptInt ipaddintoption_(ZanIpoptHandle* problem, char* keyword, ZanIpoptInt* value,
                            int klen);
void ipsetcallback_(ZanIpoptHandle* problem, ZanIpoptIntermediate callback);
/// Solves; returns the library's status.
ZanIpoptInt ipsolve_(ZanIpoptHandle* problem, double* x, double* g, double* obj, double* multg,
                     double* multxl, double* multxu, ZanIpoptInt* idat, double* dat);

}  // extern "C"
