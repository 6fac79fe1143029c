// The solver core's shared record: one instance, members grouped by lifetime.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "newsolver/core/zanaggstate.h"
#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanbranchstate.h"
#include "newsolver/core/zanlocalstate.h"
#include "newsolver/core/zanlowerstate.h"
#include "newsolver/core/zanlpstate.h"
#include "newsolver/core/zanloopstate.h"
#include "newsolver/core/zannodestore.h"
#include "newsolver/core/zanoptioninputs.h"
#include "newsolver/core/zanpool.h"
#include "newsolver/core/zanprestate.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanreducestate.h"
#include "newsolver/core/zansearchstate.h"
#include "newsolver/core/zansettings.h"

/// Fixed-capacity text of a string option (blank until set); longer texts are cut at N.
template <std::size_t N>
class ZanText {
 public:
  void assign(std::string_view s) {
    len_ = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < len_; ++i) c_[i] = s[i];
  }
  std::string_view view() const { return {c_.data(), len_}; }
  std::string str() const { return std::string(view()); }
  bool blank() const { return view().find_first_not_of(' ') == std::string_view::npos; }

 private:
  std::array<char, N> c_{};
  std::size_t len_ = 0;
};

struct ZanClocks {            // live for the whole process: readings and time accumulators (seconds)
  double starttime = 0;       ///< CPU reading at the start of the run; base of cputime
  double startwctime = 0;     ///< wall-clock reading of the first zanwctime_ call
  double cputime = 0;         ///< CPU seconds since starttime
  double wctime = 0;          ///< wall seconds since startwctime
  double parsertime = 0;      ///< CPU seconds used before the solver core started
  double pretime = 0;         ///< model presolve (root preprocessing)
  double reltime = 0;         ///< relaxation
  double loctime = 0;         ///< local search
  double tighttime = 0;       ///< range reduction
  double preprobetime = 0;    ///< MIP probing and coefficient reduction
  double sbtime = 0;          ///< strong branching
  double margtime = 0;        ///< marginals-based reduction
  double probtime = 0;        ///< probing
  double iistime = 0;         ///< infeasibility analysis
  double navitime = 0;        ///< the rest of cputime
  double step1time = 0, step2time = 0, step3time = 0, step4time = 0;  ///< node-loop steps 1-4
  double step5time = 0, step6time = 0, step7time = 0, step8time = 0;  ///< node-loop steps 5-8
  double allsteptime = 0;     ///< sum of step1time .. step8time
  double alivetime = 0;       ///< stopwatch of the keep-alive notices and progress lines
  double asuccesstime = 0;    ///< stopwatch of the keep-alive progress line after a success
};

struct ZanScalars {           // kept by the release: sizes, search state read by the reports
  int n = 0;                  ///< all variables, integer ones first
  int norig = 0;              ///< original variables
  int mref = 0;               ///< maximum rows of the relaxation LP
  int morig = 0;              ///< original constraints
  double objadd = 0;          ///< constant term of the objective
  int itera = 0;              ///< -2 before the presolve, -1 during it, then the node counter
  int nodeopt = -3;           ///< iteration of the best point; -3 while none is known
  int nodememmax = 0;         ///< largest number of open nodes held
  int gotraybest = 0;         ///< 1 when an unbounded ray was found
  int missingbounds = -1;     ///< variables with missing bounds; -1 until counted
  double alowerbound = -1e51; ///< lower bound of the end-of-run tests with missing bounds
  int modelstatus = 0;        ///< 1 optimal .. 5 no feasible point, as last written to the time file
  int badmissingbounds = 0;   ///< missing bounds that keep the lower bound from being global
};

struct ZanNames {             // string options: blank until the problem build sets them
  ZanText<1000> problemname;  ///< name of the problem
  ZanText<1000> timefile;     ///< name of the time file
  ZanText<1000> optionsfile;  ///< name of the options file
  ZanText<1000> summaryfile;  ///< name of the summary file
  ZanText<1000> resultsfile;  ///< name of the results file
};

struct ZanMemMarks {          // live for the whole process: largest unit counts granted
  int maxintlength = 0;       ///< integer family, units of 2^18
  int maxreallength = 0;      ///< real family and heaps, units of 2^17
  int maxlogiclength = 0;     ///< logical family, units of 2^20 (2^18 in 2-D)
};

struct ZanScratch {           // sort stacks and keys; freed after the set-up and at the release
  Array1<int> intwork;        ///< right ends of the sort segments
  Array1<int> intwork2;       ///< left ends of the sort segments
  Array1<int> intwork3;       ///< reversed integer keys of the increasing sort
  Array1<double> realwork;    ///< negated real keys of the increasing sort
};

struct ZanRegistries {        // filled during the parse, kept to the end of the run
  Array1<double> clid;        ///< pending linear form: coefficients
  Array1<int> cjlid;          ///< pending linear form: columns
  Array1<int> sortindlid;     ///< pending linear form: sort permutation
  int klid = 0;               ///< pending entries
  Array1<double> alid;        ///< registered forms, compressed rows: coefficients
  Array1<int> jalid;          ///< registered forms: columns
  int nelid = 0;              ///< entries of alid and jalid in use
  Array1<int> ialid;          ///< row starts, mlid + 1 of them, the first 1
  Array1<double> conslid;     ///< right-hand side of each form
  int mlid = 0;               ///< registered forms
  Array1<int> logxid;         ///< log registry: argument column
  Array1<int> logyid;         ///< log registry: auxiliary column
  int mlogid = 0;             ///< log terms registered
  Array1<int> powxid;         ///< power registry: exponent variable
  Array1<int> powyid;         ///< power registry: auxiliary column
  Array1<double> powpid;      ///< power registry: constant base
  int mpid = 0;               ///< power terms registered
  Array1<int> monoxid;        ///< monomial registry: argument column
  Array1<int> monoyid;        ///< monomial registry: auxiliary column
  Array1<double> monopid;     ///< monomial registry: constant exponent
  int mmid = 0;               ///< monomial terms registered
};

struct ZanSpace : ZanClocks, ZanScalars, ZanNames, ZanOptions, ZanMemMarks, ZanScratch,
                  ZanRegistries, ZanSearchState, ZanRunStats,
                  ZanKeptSettings, ZanProblemScalars, ZanLocalSlots, ZanProblemArrays,
                  ZanWorkVectors, ZanForeignArrays, ZanPoolState, ZanLpState,
                  ZanLocalState, ZanAggState, ZanNodeStoreState, ZanReduceState, ZanBranchState, ZanLoopState,
                  ZanPreState, ZanLowerState {};

/// The shared state. Until the front end hands its values over, prlevel and prtimefreq hold 0.
extern ZanSpace zanspace;

/// The state of a fresh process (the option groups at their defaults except as noted above).
ZanSpace zaninitialspace_();
