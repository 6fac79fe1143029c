// Module state of the Clp/Cbc back end, shared by its LP and MIP source files.
#pragma once

#include <csignal>
#include <functional>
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
};
OsiState& state();

/// The solver interface of slot k, or nullptr when k is out of range or the slot is empty.
OsiClpSolverInterface* slot(int k);

/// Silences a fresh solver interface: reduced printing and log level 0.
void silence(OsiClpSolverInterface& si);

/// The factor of column j of slot k (x_j is the factor times the solver's value).
[[nodiscard]] double colscale(int k, int j);
/// The factor a column should have by the column scaling's rule (zancolscale.cpp): now is its
/// present factor, m its largest bound magnitude in the layer's units, term() the largest
/// change it can make to a row or the objective (read only when it decides).
[[nodiscard]] double columnfactor(double now, double m, bool integer,
                                  const std::function<double()>& term);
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

/// Interrupt flags, written by the SIGINT handler of a Cbc solve.
extern volatile std::sig_atomic_t cancelAsap;
/// True when an LP solve is to stop: Clp's bit of cancelAsap is set, or the program's own
/// handler has noted an interrupt that waits for a safe point.
[[nodiscard]] bool interruptnoted();
/// Lets an interrupt stop the slot's LP solves at their next iteration and, with a deadline
/// of zero or more (CPU seconds on the program's clock), lets the deadline stop the next solve.
void watchinterrupts(OsiClpSolverInterface& si, double deadline = -1.0);
/// True when the last solve watched with a deadline was stopped by it.
[[nodiscard]] bool lastsolvetimedout();

}  // namespace zanosi
