// The CPLEX back end of the LP layer as the dispatch layer calls it: 0-based slots, rows and
// columns; rows in sense / right-hand side / range form.
#pragma once

// Declares a procedural interface in which nearly every call names its problem by a slot number k,
// so the state that links one call to the next is kept behind these functions and not in an object
// the caller holds. Array sizes travel as separate counts, since the pointers carry no length.
// Solves and most queries hand their results back through non-const references and pointers; only
// the four count functions return a value, and no signature has an error return.
void zancplexinit_(int n, int threads);
void zancplexinitlp_(int k);
void zancplexfree_(int k);
void zancplexexit_();
void zancplexgetinfinity_(double& v);
void zancplexcloneprob_(int k, int j);
// The matrix goes in by columns: colstarts[j] and colcounts[j] mark the stretch of rows and vals
// that belongs to column j. With colstarts {0, 2}, colcounts {2, 1} and rows {0, 1, 1}, column 0
// has entries in rows 0 and 1, and column 1 has one in row 1.
void zancplexloadprob_(int k, int ncols, int nrows, int objsense, const double* obj,
                       const double* rhs, const char* sense, const int* colstarts,
                       const int* colcounts, const int* rows, const double* vals,
                       const double* lo, const double* up, const double* rngval);
// Here the matrix goes in by rows and without counts, so a row ends where the next one starts and
// the last ends at nnz: starts {0, 3} with nnz 5 gives rows of 3 and 2 entries. There is no
// parameter for range values, unlike in zancplexloadprob_.
void zancplexaddrows_(int k, int nrows, int nnz, const double* rhs, const char* sense,
                      const int* starts, const int* cols, const double* vals);
void zancplexchgrngval_(int k, int n, const int* rows, const double* vals);
void zancplexdelrows_(int k, int first, int last);
void zancplexchgobj_(int k, int n, const int* cols, const double* vals);
void zancplextightenbds_(int k, int n, const int* cols, const char* kinds, const double* vals);
void zancplexchgsense_(int k, int n, const int* rows, const char* senses);
void zancplexchgrhs_(int k, int n, const int* rows, const double* vals);
void zancplexchgcoef_(int k, int i, int j, double v);
void zancplexcopycoltype_(int k, const char* types);
void zancplexaddmipsol_(int k, int n, const double* x, int effort);
void zancplexsolvelp_(int k, int method, double* x, double* dj, double tlim, int& status,
                      double& objective, double opttol, double feastol, int& gotsol,
                      double* duals, double cutoff);
void zancplexsolvemip_(int k, double* x, double tlim, int& status, double& bound,
                       double& objective, double epsa, double epsr, double opttol,
                       double feastol, double relgap, double absgap, int minnodes,
                       int maxnodes, double cutoff, int emphasis, int& nsol);
void zancplexgetpoolsoln_(int k, int i, double* x, double& objective);
void zancplexstrongbranch_(int k, const int* cols, int n, int itlim, double* down, double* up);
void zancplexgetbase_(int k, int* cstat, int* rstat, int& flag);
void zancplexcopybase_(int k, const int* cstat, const int* rstat);
void zancplexwriteprob_(int k);
[[nodiscard]] int zancplexnumnz_(int k);
[[nodiscard]] int zancplexnumrows_(int k);
[[nodiscard]] int zancplexnumcols_(int k);
[[nodiscard]] int zancplexitcnt_(int k);
void zancplexchgprobtypelp_(int k);
void zancplexnewcols_(int k, int n, const double* obj, const double* lo, const double* up);
