// The problem set-up of the hand-over: the front end's arrays that it copies into zanspace.
#pragma once

/// The hand-over's arrays (element k at p[k - 1]); the sizes are in zannlpcore::s.
struct ZanHandoverArrays {
  const int* imap = nullptr;                  ///< int(n)
  const double* az = nullptr;                 ///< Jacobian pattern, compressed columns
  const int* iaz = nullptr;
  const int* jaz = nullptr;
  const double* alin = nullptr;               ///< linear relaxation, compressed rows
  const int* ialin = nullptr;
  const int* jalin = nullptr;
  const double* b = nullptr;                  ///< gradient pattern, compressed columns
  const int* ib = nullptr;
  const int* jb = nullptr;
  const int* mapn = nullptr;
  const int* mapnto = nullptr;
  const int* mapm = nullptr;
  const int* mapmto = nullptr;
  const double* linc = nullptr;
  const double* feval = nullptr;
  const int* conveq = nullptr;
  const int* convreq = nullptr;
  const int* monox = nullptr;
  const double* monop = nullptr;
  const int* monoy = nullptr;
  const double* powp = nullptr;
  const int* powx = nullptr;
  const int* powy = nullptr;
  const int* logx = nullptr;
  const int* logy = nullptr;
  const int* bilx = nullptr;
  const int* bily = nullptr;
  const int* bilw = nullptr;
  const double* c = nullptr;                  ///< real(n)
  const double* lrlin = nullptr;              ///< real(mlin-1)
  const double* urlin = nullptr;
  const double* lr = nullptr;                 ///< real(morig)
  const double* ur = nullptr;
  const double* priority = nullptr;           ///< real(n)
  double bpint = 0;                           ///< scale of the integer variables' priorities
  const double* xlo = nullptr;                ///< real(n)
  const double* xup = nullptr;
  const int* nlinvar = nullptr;               ///< int(n)
  const int* typeofvar = nullptr;             ///< int(n)
  const int* auxrow = nullptr;                ///< int(n)
  const int* eqtype = nullptr;                ///< int(mlinbase)
  const int* rowofcons = nullptr;             ///< int(morig): alin row of each constraint
};

/// Allocates every array of the shared state with the lengths of the stored dimensions and
/// options and fills it from the hand-over. On a failed allocation it prints "not enough
/// memory to allocate problem data structures", releases everything (zannlpfree_) and sets
/// status to 7; otherwise status is left as it is.
void zanputonz_(const ZanHandoverArrays& h, int& status);
