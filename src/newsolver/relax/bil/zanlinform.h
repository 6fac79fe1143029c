// Read-only 1-based view of the build's linear form (front-end arrays, element k at p[k - 1]).
#pragma once

struct ZanLinForm {
  const double* a;      ///< coefficients, row by row
  const int* ia;        ///< mlin + 1 row starts, the first 1
  const int* ja;        ///< column of each coefficient, increasing within a row
  int mlin;             ///< rows, the objective row last
  int norig;            ///< original variables; columns above are auxiliaries
  const double* lrlin;  ///< lower sides
  const double* urlin;  ///< upper sides
  const int* eqtype;    ///< row kinds; 4 defines the row's last column

  int start(int i) const { return ia[i - 1]; }
  int end(int i) const { return ia[i] - 1; }
  int len(int i) const { return ia[i] - ia[i - 1]; }
  double coef(int e) const { return a[e - 1]; }
  int col(int e) const { return ja[e - 1]; }
  double lr(int i) const { return lrlin[i - 1]; }
  double ur(int i) const { return urlin[i - 1]; }
  int kind(int i) const { return eqtype[i - 1]; }
  int nnz() const { return mlin > 0 ? ia[mlin] - 1 : 0; }
  int maxlen() const {
    int m = 0;
    for (int i = 1; i <= mlin; ++i) m = len(i) > m ? len(i) : m;
    return m;
  }
};
