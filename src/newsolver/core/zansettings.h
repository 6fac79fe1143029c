// Settings of the solver core: every option and tuning value with its default.
#pragma once

/// The user options and the internal settings, each at its default. The solver core's start
/// resets the group (`static_cast<ZanOptions&>(zanspace) = {};` or zanoptionsreset_) and then
/// reads the user options back from the options file. The option table (zanoptiontable.h)
/// names every member with its kind, default and range; a unit test keeps the two in step.
struct ZanOptions {
  // ---- User options: the names the options file can change at the solver core's start
  int almcall = 0;            ///< 1 makes maxiphdives the number of integer variables
  double blksize = 10;        ///< block-size setting of the node store
  /// objective cutoff; read in the model's sense with its constant, then minimisation form
  double cutoff = 1e51;
  /// absolute optimality tolerance between the incumbent and the best lower bound
  double epsa = 1e-6;
  double epsr = 0.0001;       ///< relative optimality tolerance
  /// reserved: accepted, range-checked and stored, no other effect (also intopt2 to intopt5)
  int intopt1 = 0;
  int intopt2 = 0;            ///< reserved
  int intopt3 = 0;            ///< reserved
  int intopt4 = 0;            ///< reserved
  int intopt5 = 0;            ///< reserved
  int lbttdo = 1;             ///< 1: bounds tightening on the linear rows during range reduction
  int lpalg = 0;              ///< LP algorithm passed to the LP back end; values above 3 become 0
  int lpsolopt = 0;           ///< reserved
  int maximize = 0;           ///< 1: the model maximises; the front end writes it
  /// number of integer dives of the local-search heuristic; -1 means the number of integer
  /// variables
  int maxiphdives = 7;
  int maxnumblks = 10000;     ///< maximum number of node-store blocks
  double maxtime = 500;       ///< time budget in seconds; -1 no limit; -9999 is the stop sentinel
  int mdo = 1;                ///< 1: marginals-based range reduction
  int nlpsolopt = 0;          ///< flag passed to the local NLP solver wrappers
  /// acts only at problem build: the convex relaxation's assembly reads it by name; the value that
  /// the solver core's reader stores is not used
  int nouter1 = 4;
  int noutiter = 4;           ///< maximum number of cut rounds of a node relaxation
  int noutpervar = 4;         ///< reserved
  /// 1: optimality-based bounds tightening with the objective row and the incumbent
  int obttdo = 1;
  int outgrid = 20;           ///< reserved
  int prlevel = 1;            ///< screen log level; 0 silent
  double prtimefreq = 30;     ///< a progress line every this many seconds
  int qpsol = 2;              ///< reserved; always 0 after reading
  int qpsolopt = 0;           ///< reserved
  /// reserved: accepted, range-checked and stored, no other effect (also realopt2 to realopt5)
  double realopt1 = 0;
  double realopt2 = 0;        ///< reserved
  double realopt3 = 0;        ///< reserved
  double realopt4 = 0;        ///< reserved
  double realopt5 = 0;        ///< reserved
  int results = 1;            ///< 1: write the results file
  int sdpsol = 6;             ///< reserved; only 6 is accepted
  int sdpsolopt = 0;          ///< reserved
  int summary = 1;            ///< 1: write the summary file
  int tdo = 1;                ///< 1: range reduction at every node
  int times = 1;              ///< 1: write the time file

  // ---- Internal settings: read by name at the problem build, or derived by the rules
  int agglbttdo = 1;          ///< switch of range reduction on the aggregated linear rows
  int arootlbttdo = 1;        ///< switch of range reduction on the root relaxation rows
  int autobounds = 1;         ///< 1: missing variable bounds are supplied rather than only counted
  int barrier = 1;            ///< reserved
  double basfra = 0.7;        ///< reserved
  int baskp = 1;              ///< 1: LP bases are kept per node and restored
  /// length of a saved LP basis in a node record (sizes the node store)
  int baslen = 0;
  /// switch of bounds tightening on the nonlinear terms in range reduction
  int bbt = 1;
  /// bilinear relaxation: last cut round in which the family takes part; 0 off (read by name at
  /// problem build)
  int bilrel = 4;
  /// 1: clique cuts in the MIP relaxation (read by name at problem build)
  int clqdo = 1;
  int conlpdual = 0;          ///< reserved
  /// tolerance for comparing stored node bounds and in the incumbent test
  double contol = 1e-5;
  double convexratio = 0.7;   ///< ratio passed to the branching choice
  /// coefficient reduction of integer rows: 0 off, 1 or 2 (read by name at problem build)
  int crdo = 2;
  int cvxbt = 1;              ///< switch of bounds tightening from the convex relaxation terms
  /// setting of the convex relaxation's assembly, read by name at problem build
  int cvxequad = 1;
  int cvxinitoa = 1;          ///< the same
  int cvxmultiq = 1;          ///< the same (multivariate quadratic cuts)
  int cvxmultiqcut = 1;       ///< the same
  /// convex relaxation: last cut round in which the family takes part; 0 off (read by name at
  /// problem build)
  int cvxrel = 4;
  /// setting of the convex relaxation's assembly, read by name at problem build
  int cvxstatq = 1;
  int cvxuniq = 1;            ///< the same
  int debug = 0;              ///< debug level of the traces; not a user option
  int diagonalize = 1;        ///< reserved
  /// 1: the problem set-up builds the complementarity list (read by name at problem build)
  int docomp = 1;
  int dolid = 2;              ///< reserved
  int dolifo = 1;             ///< 1: the node store keeps its newest-node heap
  int domtdo = 1;             ///< 1: bounds from function domains before preprocessing
  int dopostpone = 1;         ///< switch of node postponing in the search
  /// switch of the local search from the relaxation point (read by name at problem build)
  int dorip = 1;
  int douprel = -9;           ///< always -9 after reading
  int dout = 90;              ///< unit of the debug traces
  int doviola = 1;            ///< 1: the node store keeps its least-infeasibility heap
  /// edge-concave relaxation level; 0 off (read by name at problem build)
  int edgerel = 0;
  int every6 = 1;             ///< frequency setting of the search's local-search step
  int everymip = 1;           ///< reserved
  int flowdo = 1;             ///< 1: flow cover cuts (read by name at problem build)
  int gclbttdo = 1;           ///< switch of range reduction on the global cuts
  int gubcovdo = 1;           ///< 1: GUB cover cuts (read by name at problem build)
  double habstol = 0.1;       ///< absolute tolerance of the search's heuristic test
  double hreltol = 0.1;       ///< relative tolerance of the same test
  int implsdo = 1;            ///< 1: implication cuts (read by name at problem build)
  /// value treated as infinite for bounds and objective (read by name at problem build as well)
  double infinity = 1e51;
  int initmilp = 0;           ///< reserved
  int intlengthlimit = -1;    ///< integer arrays: at most this many units of 2^18; -1 none
  int intromultdo = 1;        ///< switch of tightening through introduced multilinear rows
  double inttol = 1e-6;       ///< integrality tolerance of the rounding tests in the search's hooks
  int iscvxdo = 1;            ///< 1: run the convexity detection
  int kerberos = 0;           ///< debug watch of a known point; 0 off
  int knapdo = 1;             ///< 1: knapsack cover cuts (read by name at problem build)
  int lclbttdo = 1;           ///< switch of range reduction on the local cuts
  /// envelope relaxation: last cut round in which the family takes part; 0 off (read by name at
  /// problem build)
  int ldenv = 4;
  int levels6 = 7;            ///< depth setting of the search's local-search step
  int locbounds = 0;          ///< local searches inside local bounds instead of the node box
  int logbt = 1;              ///< switch of bounds tightening on logarithmic terms
  int logiclengthlimit = -1;  ///< logical arrays: units of 2^20 (2^18 in 2-D); -1 none
  int lpsoldebug = 0;         ///< reserved
  int many1 = 5;              ///< limit setting of the search's range-reduction step
  int many6 = 4;              ///< limit setting of the search's local-search step
  int manymip = 9;            ///< reserved
  int manypro = 5;            ///< probing limit setting of the search
  int manyprobes = 5;         ///< number of variables probed per probing call
  int manyunsafelps = 3;      ///< limit on unsafe LP solves
  int maxheur = 5;            ///< limit on heuristic passes of the search
  int maxipoptcalls = -1;     ///< limit on Ipopt calls; -1 none
  int maxnodepass = 5;        ///< limit on repeated passes over one node
  int maxpppass = 1;          ///< reserved
  double maxpretime = -1;     ///< time limit of preprocessing in seconds; -1 means maxtime
  int maxredpass = 10;        ///< range-reduction passes per call
  int maxrltcuts = 0;         ///< reserved
  double mipabsgap = -1;      ///< absolute gap of MIP subproblem solves; negative takes epsa
  double mipgapratio = 0.8;   ///< gap ratio of the decision to solve a node relaxation as a MIP
  int mipmaxfreq = 50;        ///< frequency setting of MIP relaxation solves
  int mipmaxnodes = 10000;    ///< node limit setting of MIP subproblem solves
  int mipmaxnodethresh = 0;   ///< reserved
  int mipminnodes = 10;       ///< node limit setting of MIP subproblem solves
  int mipnoutiter = 0;        ///< cut rounds in MIP relaxations
  /// MIP cuts: last cut round in which the family takes part; 0 off (read by name at problem build)
  int miprel = 4;
  double miprelgap = -1;      ///< relative gap of MIP subproblem solves; negative takes epsr
  int missbounds = 1;         ///< handling of missing bounds during the search
  int modbrpt = 1;            ///< switch of branching-point modification
  int monobt = 1;             ///< switch of bounds tightening on monomial terms
  /// setting of the multilinear relaxation's assembly, read by name at problem build
  int multmsize = 2;
  /// multilinear relaxation: last cut round in which the family takes part; 0 off (read by name at
  /// problem build)
  int multrel = 4;
  int nlpfixpermip = 3;       ///< local solves per MIP solution with the integers fixed
  int nlpsoldebug = 0;        ///< flag passed to the Ipopt wrapper
  /// number of leading variables eligible for branching; -1 resolved by the consistency rules
  int numbranch = -1;
  /// count of variables open to the left (read by name at build; reset by the rules)
  int numleftopen = 0;
  /// count of variables open to the right (read by name at build; reset by the rules)
  int numrightopen = 0;
  /// number of leading variables whose bounds a node stores; -1 resolved by the consistency rules
  int numstore = -1;
  int pauto = 0;              ///< 1 when the rules chose the probing settings (pdo -2)
  int pbin = 0;               ///< probing setting: binaries only
  int pend = -1;              ///< last level of probing; -1 none
  int pfreq = 3;              ///< probing frequency in levels
  int pmdo = 1;               ///< 1: marginals-based reduction after probing
  double postabstol = 1e51;   ///< absolute tolerance for postponing nodes
  double postreltol = 1e51;   ///< relative tolerance for postponing nodes
  int powbt = 1;              ///< switch of bounds tightening on power terms
  int ppcdo = 0;              ///< 1: MIP probing also of general integer variables
  /// MIP probing at the root and at node levels that are multiples of it; 0 off (read by name at
  /// problem build)
  int ppdo = 19;
  int presdpdo = 1;           ///< reserved
  /// reserved in the solver core (only its debug trace prints it); the front end's own copy
  /// switches the front end's presolve
  int presolvedo = 0;
  double profra = 0.670000016689300537109375; ///< fraction of a range probed
  double prowinratio = 0.800000011920928955078125; ///< winning ratio of probing results
  int pstart = 0;             ///< first level of probing
  int pxdo = -1;              ///< number of variables probed by LP
  int qplin = 0;              ///< reserved
  int reallengthlimit = -1;   ///< real arrays and heaps: units of 2^17 words; -1 none
  double redabstol = 0.1;     ///< absolute improvement that makes a node pass repeat
  /// 1: numbranch and numstore count flagged variables only (read by name at problem build)
  int redbranch = 0;
  double redreltol = 0.1;     ///< relative improvement that makes a node pass repeat
  int rltrel = 0;             ///< RLT relaxation level; 0 off (read by name at problem build)
  /// setting of the convex relaxation's assembly (triplet cuts), read by name at problem build
  int tripletsdo = 1;
  int twoways = 1;            ///< probing setting: both ends of a range
  int usave = 0;              ///< number of reals of user data saved per node
  int writebranch = 0;        ///< debug trace of branching decisions
  int writelocallp = 0;       ///< reserved
  int writerelax = 0;         ///< debug: write the relaxations
  /// 1: extreme-point structure for variables that can be fixed at an end of their range (read by
  /// name at problem build)
  int xtrmdo = 1;
  double zero = 0x1p-55;      ///< reserved constant 2^-55
  // Read by the report writers, the search and the local solves.
  int prfreq = 1000000;       ///< a progress line every this many iterations
  int numsol = 1;             ///< number of best distinct points to find and report
  int epsred = 1;             ///< 1: the tolerances enter the fathoming target
  int lpsol = 3;              ///< LP/MIP back end code
  int nlpsol = -1;            ///< local NLP solver code; -1 automatic choice
  int prelpdo = 0;            ///< preprocessing LPs
  int nlpdolin = 1;           ///< 1: LP relaxations are built and solved
  int numloc = -2;            ///< local searches in preprocessing; -2 automatic
  int dolocal = 1;            ///< 1: local searches during the search
  int numprint = -1;          ///< entries printed in the solution listings
  int numprintdual = -1;      ///< prices printed in the dual listing; -1 all
  int locres = 0;             ///< 1: report the local searches
  int maxiter = -1;           ///< iteration limit; -1 none
  int firstfeas = 0;          ///< 1: stop at the first numsol feasible points
  int deltaterm = 0;          ///< 1: heuristic termination rule on
  double deltaa = 1e51;       ///< absolute improvement of the heuristic rule
  double deltar = 1;          ///< relative improvement of the heuristic rule
  double deltat = -100;       ///< window of the heuristic rule in CPU seconds
  double boxtol = 1e-8;       ///< node box size under which a node counts as a point
  double isoltol = 0.0001;    ///< distance of two points counted as the same solution
  double absconfeastol = 1e-5;  ///< absolute constraint feasibility tolerance
  double relconfeastol = 0;   ///< relative constraint feasibility tolerance
  double absintfeastol = 1e-5;  ///< absolute integrality tolerance
  double relintfeastol = 0;   ///< relative integrality tolerance
  double bpint = 5;           ///< passed to the problem set-up
  double fraint = 0.699999988079071044921875;     ///< fractionality threshold of branching
  double minint = 0.00999999977648258209228515625;  ///< minimum integer fractionality
  int allowminos = 0, allowsnopt = 0, allowexternal = 0;  ///< automatic local-solver choice
  int allowipopt = 0, allowfiltersd = 1;                  ///< automatic local-solver choice
  int pdo = -2;               ///< probing control; -2 automatic
  int brvarstra = 0;          ///< branching-variable strategy
  int brptstra = 0;           ///< branching-point strategy
  int nodesel = 0;            ///< node selection rule
  int compiis = 0;            ///< infeasibility analysis method; 0 off
  int iisint = 1;             ///< 1: integer bounds are candidates of the infeasible set
  int iisorig = 1;            ///< 1: search the original problem before the analysis
  int iisorder = -1;          ///< candidate order of the analysis
  int subpara = 1;            ///< thread count passed to the back ends
};

/// Settings that the solver core's start leaves as they are: their values from the start of
/// the program, or as the problem build read them by name (citdo, newcvxcuts).
struct ZanKeptSettings {
  /// integer bounds tightening in range reduction; read by name at problem build and kept for the
  /// search
  bool citdo = true;
  int dobid = 0;              ///< reserved
  int dologid = 0;            ///< reserved
  int domid = 0;              ///< reserved
  int dopid = 0;              ///< reserved
  bool mipcall = true;        ///< MIP relaxation solves of nodes allowed
  bool mipignoreinfeas = false; ///< an infeasible MIP relaxation is ignored
  /// setting of the convex relaxation's assembly, read by name at problem build
  bool newcvxcuts = true;
  bool prcore = false;        ///< reserved
  bool pscdo = true;          ///< pseudo-cost branching for integer variables
  bool rbt = false;           ///< one-sided ratio bounds when a denominator's range contains zero
  int rltvioltyp = 0;         ///< reserved
  bool rtmdo = true;          ///< range reduction from the saved root marginals
  bool safelp = true;         ///< LP results flagged unsafe are treated as such
  bool scalealin = true;      ///< badly scaled linear rows are scaled before aggregation
};
