// A library with the calling interface of the CPLEX callable library whose answers come
// from Clp (LPs) and Cbc (MIPs). It exports every entry point the CPLEX back end looks up;
// the ones the back end calls do real work, the others return an error. Tests steer it
// through a script (which status the next solve reports, which call fails) and read a log
// of the calls it received.
#pragma once

#include <coin/OsiClpSolverInterface.hpp>

#include <map>
#include <string>
#include <vector>

#include "newsolver/lp/zancplexabi.h"

namespace cpxclp {

/// Error codes of this library (CPXgeterrorstring knows their texts).
enum Error : int {
  kOk = 0,
  kErrNoMemory = 1001,
  kErrNoEnvironment = 1002,
  kErrBadArgument = 1003,
  kErrNullPointer = 1004,
  kErrNoProblem = 1009,
  kErrBadParameter = 1013,
  kErrNotAvailable = 1017,
  kErrIndexRange = 1200,
  kErrNoSolution = 1217,
  kErrNoFile = 1422,
  kErrNotMip = 3003,
  kErrScripted = 1999,
};

/// Text of an error code, without the line end; nullptr for an unknown code.
const char* errortext(int code);

/// Solution types of CPXsolninfo.
enum SolnType : int { kNoSoln = 0, kBasicSoln = 1, kPrimalSoln = 3 };

/// Basis statuses of columns and row slacks.
enum BasisStatus : int { kAtLower = 0, kBasic = 1, kAtUpper = 2, kFreeSuper = 3 };

/// What the last solve of a problem left: its status, the solution information and copies
/// of the values, so that later reads do not depend on the solver's state.
struct Result {
  bool mip = false;       ///< the last solve was a MIP solve
  int stat = 0;           ///< solution status (0: no solve, or no status)
  int type = kNoSoln;     ///< solution type
  int method = 0;         ///< algorithm code of the solve
  int pfeas = 0, dfeas = 0;
  int itcnt = 0;
  double obj = 0;
  std::vector<double> x, pi, dj, slack;
  std::vector<double> ray;       ///< unbounded direction (unbounded LP)
  std::vector<double> farkas;    ///< infeasibility certificate (infeasible LP)
  double bestbound = -1e75;      ///< MIP best bound
  std::vector<std::vector<double>> pool;  ///< MIP solutions, best first
  std::vector<double> poolobj;
};

}  // namespace cpxclp

extern "C" {

/// The environment: parameters as set, and the information callback.
struct zancpxenv {
  std::map<int, int> intparams;
  std::map<int, double> dblparams;
  zancplex::InfoCallback callback = nullptr;
  void* cbhandle = nullptr;
};

/// A problem: the LP in a Clp solver, the rows in sense / right-hand side / range form (from
/// which the solver's row bounds are derived), the column types of a MIP and the last result.
struct zancpxlp {
  OsiClpSolverInterface si;
  std::vector<char> sense;
  std::vector<double> rhs, range;
  std::vector<char> ctype;  ///< 'C', 'B' or 'I' per column while the problem is a MIP
  bool mip = false;
  bool warm = false;        ///< a basis is present: the next solve starts from it
  cpxclp::Result res;
};
}

namespace cpxclp {

/// Largest magnitude of a finite bound or right-hand side; beyond it a value is infinite.
inline constexpr double kInfBound = 1e20;

/// Parameter value of the environment, or the default when never set.
int intparam(const zancpxenv& env, int which, int dflt);
double dblparam(const zancpxenv& env, int which, double dflt);

/// Appends one line to the call log (and to the file named by ZANCPLEXCLP_LOG).
void logline(const std::string& line);
/// True when the script makes this call of the named entry point fail (counts the call).
bool scriptedfailure(const char* entry);
/// Whether the script makes setting the parameter to the value fail.
bool scriptedparamfailure(int which, double value);
/// The next scripted LP status (-1: the real one), and the solution the LP solve reports
/// (-1 the real one, 0 none, 1 primal only, 2 dual only, 3 both); both consume one entry per
/// optimizer call.
int scriptedlpstat();
int scriptedlpsolution();
/// The next scripted MIP status (-1: the real one), and best bound (false: the real one).
int scriptedmipstat();
bool scriptedmipbound(double& bound);
/// True once when the script asks for SIGINT at the start of a MIP solve.
bool scriptedmipsigint();

/// Row bounds of a row in sense form; false for an unknown sense.
bool rowbounds(char sense, double rhs, double range, double& lo, double& up);
/// A column bound with the library's infinity applied.
double colbound(double v);
/// Drops the last result (the problem was changed).
void forget(zancpxlp& lp);
/// Frees every environment still open; returns how many.
int releaseenvironments();

}  // namespace cpxclp
