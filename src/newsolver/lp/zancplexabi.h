// Our own declarations of the CPLEX callable library's calls that the back end makes: opaque
// handles, the signature of every entry point it calls (C linkage, looked up by name), and
// the parameter numbers, statuses and callback items it uses. No header or library of CPLEX
// is needed to build the system.
#pragma once

extern "C" {
// Supplies the types needed to call a C library whose entry points are found at run time: a
// pointer looked up by name is cast to the matching signature before the call. Control starts with
// OpenCPLEXFn, which yields the environment that nearly every other call takes first; CreateProbFn
// or CloneProbFn then yields a problem, which the remaining calls fill, change, optimize and
// query. FreeProbFn and CloseCPLEXFn take the address of the handle, not the handle itself. The
// compiler can't compare a signature with the library, so a wrong parameter type shows up only at
// run time.
struct zancpxenv;
// Left incomplete, so problems can be held only by pointer, and kept distinct from zancpxenv, so
// swapping the two handles in a call does not compile. Queries take the const form CLp, while
// calls that edit or optimize take Lp.
struct zancpxlp;
}

namespace zancplex {

using Env = zancpxenv*;
using CEnv = const zancpxenv*;
using Lp = zancpxlp*;
using CLp = const zancpxlp*;

extern "C" {
using InfoCallback = int (*)(CEnv env, void* cbdata, int wherefrom, void* cbhandle);

using OpenCPLEXFn = Env (*)(int* status);
using CloseCPLEXFn = int (*)(Env* env);
using GetErrorStringFn = const char* (*)(CEnv env, int code, char* buffer);
using FinalizeFn = int (*)();
using CreateProbFn = Lp (*)(CEnv env, int* status, const char* name);
using FreeProbFn = int (*)(CEnv env, Lp* lp);
using CloneProbFn = Lp (*)(CEnv env, CLp lp, int* status);
using CopyLpFn = int (*)(CEnv env, Lp lp, int numcols, int numrows, int objsense,
                         const double* obj, const double* rhs, const char* sense,
                         const int* matbeg, const int* matcnt, const int* matind,
                         const double* matval, const double* lb, const double* ub,
                         const double* rngval);
using AddRowsFn = int (*)(CEnv env, Lp lp, int ccnt, int rcnt, int nzcnt, const double* rhs,
                          const char* sense, const int* rmatbeg, const int* rmatind,
                          const double* rmatval, char** colname, char** rowname);
using NewColsFn = int (*)(CEnv env, Lp lp, int ccnt, const double* obj, const double* lb,
                          const double* ub, const char* xctype, char** colname);
using DelRowsFn = int (*)(CEnv env, Lp lp, int begin, int end);
using WriteProbFn = int (*)(CEnv env, CLp lp, const char* file, const char* type);
using ChgListFn = int (*)(CEnv env, Lp lp, int cnt, const int* indices, const double* values);
using ChgObjSenFn = int (*)(CEnv env, Lp lp, int sense);
using ChgCoefFn = int (*)(CEnv env, Lp lp, int i, int j, double v);
using ChgSenseFn = int (*)(CEnv env, Lp lp, int cnt, const int* indices, const char* sense);
using TightenBdsFn = int (*)(CEnv env, Lp lp, int cnt, const int* indices, const char* lu,
                             const double* bd);
using CopyCtypeFn = int (*)(CEnv env, Lp lp, const char* xctype);
using ChgProbTypeFn = int (*)(CEnv env, Lp lp, int type);
using GetBaseFn = int (*)(CEnv env, CLp lp, int* cstat, int* rstat);
using CopyBaseFn = int (*)(CEnv env, Lp lp, const int* cstat, const int* rstat);
using SolnInfoFn = int (*)(CEnv env, CLp lp, int* method, int* type, int* pfeas, int* dfeas);
using CountFn = int (*)(CEnv env, CLp lp);
using SetIntParamFn = int (*)(Env env, int which, int value);
using SetDblParamFn = int (*)(Env env, int which, double value);
using OptimizeFn = int (*)(CEnv env, Lp lp);
using HybNetOptFn = int (*)(CEnv env, Lp lp, int method);
using SolutionFn = int (*)(CEnv env, CLp lp, int* lpstat, double* obj, double* x, double* pi,
                           double* slack, double* dj);
using GetPiFn = int (*)(CEnv env, CLp lp, double* pi, int begin, int end);
using DualFarkasFn = int (*)(CEnv env, CLp lp, double* y, double* proof);
using GetRayFn = int (*)(CEnv env, CLp lp, double* z);
using GetBestObjValFn = int (*)(CEnv env, CLp lp, double* value);
using AddMipStartsFn = int (*)(CEnv env, Lp lp, int mcnt, int nzcnt, const int* beg,
                               const int* varindices, const double* values,
                               const int* effortlevel, char** names);
using PoolObjValFn = int (*)(CEnv env, CLp lp, int soln, double* obj);
using PoolXFn = int (*)(CEnv env, CLp lp, int soln, double* x, int begin, int end);
using StrongBranchFn = int (*)(CEnv env, Lp lp, const int* indices, int cnt, double* downobj,
                               double* upobj, int itlim);
using GetTimeFn = int (*)(CEnv env, double* timestamp);
using SetInfoCallbackFn = int (*)(Env env, InfoCallback callback, void* handle);
using GetCallbackInfoFn = int (*)(CEnv env, void* cbdata, int wherefrom, int which,
                                  void* result);
}

/// Parameter numbers.
enum Param : int {
  kParamAdvance = 1001,
  kParamAggregator = 1003,
  // A floating-point parameter, so it has to go through SetDblParamFn; the same holds for the
  // feasibility tolerance, the time limit, the upper cutoff and the two gaps. The others in this
  // list are integers and go through SetIntParamFn.
  kParamEpOpt = 1014,
  kParamEpRhs = 1016,
  kParamPrimalPricing = 1029,
  kParamPreInd = 1030,
  kParamScreen = 1035,
  kParamTimeLimit = 1039,
  kParamReduce = 1057,
  kParamThreads = 1067,
  kParamCutUp = 2007,
  kParamAbsGap = 2008,
  kParamRelGap = 2009,
  kParamMipEmphasis = 2058,
};

/// Solution statuses.
enum Stat : int {
  kStatOptimal = 1,
  kStatUnbounded = 2,
  kStatInfeasible = 3,
  // Leaves open which of the two holds, so it must not be read as a proof of infeasibility the way
  // kStatInfeasible can be.
  kStatInfOrUnbd = 4,
  // Optimal for the scaled problem, but with infeasibilities left once the solution is unscaled.
  kStatOptimalInfeas = 5,
  kStatNumBest = 6,
  kStatAbortTimeLim = 11,
  kMipOptimal = 101,
  // Stopped because the gap fell within kParamAbsGap or kParamRelGap, so the incumbent may be
  // slightly worse than the true optimum.
  kMipOptimalTol = 102,
  kMipInfeasible = 103,
  // The time limit has two MIP codes: with this one an integer solution exists and can be fetched,
  // with kMipTimeLimInfeas none was found, which does not prove that none exists. The two abort
  // codes, 113 and 114, split in the same way.
  kMipTimeLimFeas = 107,
  kMipTimeLimInfeas = 108,
  kMipAbortFeas = 113,
  kMipAbortInfeas = 114,
  kMipOptimalInfeas = 115,
  kMipUnbounded = 118,
};

/// Items of the information callback.
enum CallbackInfo : int {
  // The values 101 to 103 also occur in Stat with other meanings. Both enums are unscoped and
  // convert to int silently, so the compiler does not notice when one is used for the other.
  kInfoBestInteger = 101,
  kInfoBestRemaining = 102,
  // Delivered as an int, whereas the best integer value, the best remaining bound and the relative
  // gap are doubles. GetCallbackInfoFn writes through a void pointer, so the caller must pass a
  // variable of the right type for the item.
  kInfoNodeCount = 103,
  kInfoMipFeas = 109,
  kInfoMipRelGap = 125,
};

inline constexpr int kNoSolution = 0;      ///< solution type of CPXsolninfo without one
inline constexpr double kInfinity = 1e20;  ///< the library's infinite bound

}  // namespace zancplex
