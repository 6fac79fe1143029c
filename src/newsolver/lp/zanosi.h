// The Clp/Cbc back end of the LP layer: one solver interface per LP slot. Slots, rows and
// columns are 0-based here; arrays are plain 0-based views.
#pragma once

namespace zanosi {
/// Interrupt flags of a Cbc solve: bit 0 stops Clp, bit 1 stops Cbc.
int cancelflags();
/// Sets the interrupt flags (what the SIGINT handler of a Cbc solve does).
void setcancelflags(int v);
/// 0 while SIGINT was not redirected in the current MIP solve, 1 once it was, 2 once put back.
int signalstatus();
}  // namespace zanosi

void zanosiinit_(int n, int threads);
void zanosiinitlp_(int k);
void zanosifree_(int k);
void zanosiexit_();
void zanosigetinfinity_(int k, double& v);
void zanosigetbase_(int k, int* cstat, int* rstat, int& flag);
void zanosicopybase_(int k, const int* cstat, const int* rstat);
void zanosisetint_(int k, int j);
void zanosisetcont_(int k, int j);
void zanosicloneprob_(int k, int j);
[[nodiscard]] int zanosinumcols_(int k);
[[nodiscard]] int zanosinumrows_(int k);
[[nodiscard]] int zanosinumnz_(int k);
[[nodiscard]] int zanosiitcnt_(int k);
void zanosidelrows_(int k, int n, const int* rows);
void zanosichgrowbound_(int k, int i, double lo, double up);
void zanosichgcolbound_(int k, int j, double lo, double up);
void zanosichgobj_(int k, const double* cost);
void zanosichgcoef_(int k, int i, int j, double v);
void zanosiaddrows_(int k, int n, const int* starts, const int* cols, const double* vals,
                    const double* lo, const double* up);
void zanosiloadprob_(int k, int ncols, int nrows, const int* colstarts, const int* rows,
                     const double* vals, const double* collo, const double* colup,
                     const double* obj, const double* rowlo, const double* rowup);
void zanosiwriteprob_(int k);
void zanosigetpoolsoln_(int k, int i, double* x, double& objective);
void zanosistrongbranch_(int k, const int* cols, int n, int itlim, double* down, double* up,
                         const double* x);
void zanosisolvelp_(int k, int method, double* x, double* dj, double tlim, int& status,
                    double& objective, double dualtol, double primaltol, int& gotsol,
                    double* duals, double cutoff);
void zanosisolvemip_(int k, const double* point, double* x, double tlim, int& status,
                     double& bound, double& objective, double epsa, double epsr,
                     double opttol, double feastol, double relgap, double absgap, int minnodes,
                     int maxnodes, double cutoff, int emphasis, int& nsol);
