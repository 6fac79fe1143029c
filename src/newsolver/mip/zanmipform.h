// The linear form as the MIP layer reads it: compressed rows with their sides, from the
// problem build's arrays or from the shared state's. Element k of every array is p[k - 1];
// row starts and column numbers count from 1.
#pragma once

struct ZanMipForm {
  const double* a = nullptr;   ///< coefficients
  const int* ia = nullptr;     ///< m + 1 row starts
  const int* ja = nullptr;     ///< columns
  int m = 0;                   ///< rows, the objective row last
  const double* lr = nullptr;  ///< lower sides
  const double* ur = nullptr;  ///< upper sides

  int first(int i) const { return ia[i - 1]; }
  int end(int i) const { return ia[i]; }  ///< one past the last entry of row i
  double value(int p) const { return a[p - 1]; }
  int column(int p) const { return ja[p - 1]; }
  double lower(int i) const { return lr[i - 1]; }
  double upper(int i) const { return ur[i - 1]; }
};
