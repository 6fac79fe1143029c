// Module state of the Clp/Cbc back end, shared by its LP and MIP source files.
#pragma once

#include <csignal>
#include <memory>
#include <vector>

class OsiClpSolverInterface;
class CbcModel;

namespace zanosi {

/// Stop rule that a MIP solve hands to its event handler.
struct MyOsiInfo {
  double relgap = 0;   ///< stop once the relative gap is below this
  double absgap = 0;   ///< stop once the absolute gap is below this
  double cutoff = 0;   ///< the MIP's cutoff: an incumbent below it cannot fathom the node
  int minnodes = 2147483647;  ///< nodes searched before an incumbent below the cutoff
                              ///< stops the search
  int stopped = 0;     ///< 1 once the handler stopped the search
};

/// What the last MIP solve of a slot left: the solver's own status and node count, and the
/// solutions it saved, best first.
struct MipRecord {
  int secondary = -1;                      ///< the MIP solver's secondary status
  int nodes = 0;                           ///< nodes it searched
  std::vector<std::vector<double>> pool;   ///< saved solutions
  std::vector<double> poolobj;             ///< their objective values
};

/// The layer's own copy of a slot's LP, in the layer's units (before column factors): what
/// the slot is rebuilt from when a library abort has left its solver unusable.
struct LpCopy {
  std::vector<int> start{0};      ///< row starts, one more than the rows
  std::vector<int> col;           ///< 0-based column of each entry
  std::vector<double> val;        ///< value of each entry
  std::vector<double> rowlo, rowup;
  std::vector<double> collo, colup, obj;
  std::vector<char> integer;      ///< 1 for an integer column
};

/// One instance for the run.
struct OsiState {
  int osi_cnt = 0;                                        ///< LP slots
  std::vector<std::unique_ptr<OsiClpSolverInterface>> osilp;  ///< solver interface per slot
  std::vector<MipRecord> osimodel;                        ///< the last MIP solve per slot
  std::vector<int> sol_cnt;                               ///< LP solves since the slot was made
  /// Per slot, the factor of each column: the solver's column j holds x_j / colscale[j].
  /// Columns whose bounds all lie far below the solver's tolerances get a power of two, so
  /// that the solver resolves them; empty or 1 elsewhere.
  std::vector<std::vector<double>> colscale;
  std::vector<LpCopy> lpcopy;  ///< per slot, the layer's copy of its LP
  int cbc_parallel = 1;  ///< threads asked for; Cbc gets a thread count only above 1
  int statusOfCbc = 0;     ///< 0 SIGINT not redirected, 1 redirected, 2 put back
  bool haveSaveSignal = false;                            ///< saveSignal holds a disposition
  struct sigaction saveSignal {};                         ///< disposition before redirection
  MyOsiInfo myosiinfo;
  bool inchild = false;    ///< this process is the child that runs a MIP solve
  bool mipsapart = false;  ///< every MIP solve runs in a child (set once Cbc contradicted
                           ///< itself on one of the run's relaxations)
  int lostsolves = 0;      ///< MIP solves whose child ended without writing its results
  void (*eventhook)() = nullptr;  ///< test hook: runs at each event of a MIP solve's search
  void (*lphook)() = nullptr;     ///< test hook: runs at each event of an LP solve, of a
                                  ///< slot or inside a MIP solve
  double (*clock)() = nullptr;    ///< test hook: the CPU clock that the deadlines of the
                                  ///< solves are read on (the program's when unset)
  double mipdeadline = -1;  ///< on that clock, when the LP solves inside the MIP solve that
                            ///< runs in this process stop; -1: never
  bool miptimedout = false; ///< the deadline stopped an LP solve inside that MIP solve
};
OsiState& state();

/// The solver interface of slot k, or nullptr when k is out of range or the slot is empty.
OsiClpSolverInterface* slot(int k);

/// A column bound as the solver takes it: a lower bound of kLpValueLimit or more, or an upper
/// bound of -kLpValueLimit or less, becomes none (the solver would keep it as a finite one).
[[nodiscard]] double solverlower(double lo);
[[nodiscard]] double solverupper(double up);
/// Silences a fresh solver interface: reduced printing and log level 0.
void silence(OsiClpSolverInterface& si);

/// The factor of column j of slot k (x_j is the factor times the solver's value).
[[nodiscard]] double colscale(int k, int j);
/// True when some column of slot k has a factor other than 1.
[[nodiscard]] bool anyscaled(int k);
/// The column factors of slot k (empty: every factor is 1), made as long as the slots.
std::vector<double>& scalesof(int k);
/// Rescales the columns of slot k whose bounds call for another factor; before every solve.
void fitscales(int k);
/// fitscales on the solver interface si of slot k.
void fitcolumns(OsiClpSolverInterface& si, int k);
/// The solver's values of slot k's n columns (a point or a ray) into the layer's, in place.
void unscalepoint(int k, double* x, int n);

/// Runs fn(arg), a call into the LP library, so that an abort inside it (a failed assertion
/// of Clp's, in this thread) returns here instead of ending the run: false then, true when the
/// call returned. Whatever the call was building is left behind (its memory too); the solver it
/// worked on must not be used again.
[[nodiscard]] bool guardedcall(void (*fn)(void*), void* arg);
/// guardedcall for a callable.
template <class F>
[[nodiscard]] bool guarded(F& f) {
  return guardedcall([](void* p) { (*static_cast<F*>(p))(); }, &f);
}
/// After an abort inside a solve of slot k: the slot gets a new solver built from the layer's
/// copy of its LP (no basis; column factors from its bounds at the next solve), and the
/// failed solve is counted. The abandoned solver is not freed.
void rebuildslot(int k);
/// Counts a solve that a library abort, in this process or in a child, made fail.
void countabort();

/// The layer's copy of slot k's LP (empty for a slot out of range).
LpCopy& lpcopy(int k);
/// The copy's side of a load: ncols columns and nrows rows in compressed columns.
void copyload(LpCopy& c, int ncols, int nrows, const int* colstarts, const int* rows,
              const double* vals, const double* collo, const double* colup, const double* obj,
              const double* rowlo, const double* rowup);
/// The copy's side of an addition of n rows in compressed rows.
void copyaddrows(LpCopy& c, int n, const int* starts, const int* cols, const double* vals,
                 const double* lo, const double* up);
/// The copy's side of a deletion of the n listed rows.
void copydelrows(LpCopy& c, int n, const int* rows);
/// The copy's side of a change of entry (i, j) to v (0 removes it).
void copycoef(LpCopy& c, int i, int j, double v);

/// Interrupt flags, written by the SIGINT handler of a Cbc solve.
extern volatile std::sig_atomic_t cancelAsap;
/// True when an LP solve is to stop: Clp's bit of cancelAsap is set, or the program's own
/// handler has noted an interrupt that waits for a safe point.
[[nodiscard]] bool interruptnoted();
/// Lets an interrupt stop the slot's LP solves at their next iteration and, with a deadline
/// of zero or more (CPU seconds on the program's clock), lets the deadline stop the next solve.
void watchinterrupts(OsiClpSolverInterface& si, double deadline = -1.0);
/// The CPU clock that the deadlines of the solves are read on.
[[nodiscard]] double now();
/// True when the last solve watched with a deadline was stopped by it.
[[nodiscard]] bool lastsolvetimedout();

}  // namespace zanosi
