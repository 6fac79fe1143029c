// The LAPACK routines of the quadratic blocks: reduction of a packed symmetric matrix to
// tridiagonal form, its eigenvalues and eigenvectors, the back-transformation, and a dense
// linear solve. Fortran calling convention: arguments by address, one hidden length per
// character argument at the end.
#pragma once

#include <cstddef>

extern "C" {
void dsptrd_(const char* uplo, const int* n, double* ap, double* d, double* e, double* tau,
             int* info, std::size_t luplo);
void dstegr_(const char* jobz, const char* range, const int* n, double* d, double* e,
             const double* vl, const double* vu, const int* il, const int* iu,
             const double* abstol, int* m, double* w, double* z, const int* ldz, int* isuppz,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             std::size_t ljobz, std::size_t lrange);
void dopmtr_(const char* side, const char* uplo, const char* trans, const int* m, const int* n,
             const double* ap, const double* tau, double* c, const int* ldc, double* work,
             int* info, std::size_t lside, std::size_t luplo, std::size_t ltrans);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
}
