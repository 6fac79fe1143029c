// Search state, run statistics and report settings that the end-of-run writers read.
#pragma once

#include <array>

struct ZanSearchState {       // reset at the start of each solve: incumbent, bounds, counters
  double zub = 1e51;          ///< incumbent value, minimisation form, without objadd
  double zlbest = -1e51;      ///< best lower bound, minimisation form, without objadd
  double zubreduce = 1e51;    ///< incumbent threshold while no feasible point is known
  double validlb = -1e51;     ///< reported lower bound, minimisation form; never lowered
  double validub = 1e51;      ///< reported upper bound, minimisation form; never raised
  double hizub = -1e51;       ///< acceptance threshold of the solution pool (numsol not 1)
  double pointlb = 1e51;      ///< least bound of point-sized boxes dropped without a settling
                              ///< point: the incumbent must reach it for a proof
  int numsolfound = 0;        ///< feasible points found
  int opennodes = 0;          ///< open nodes of the search
  int iiscall = 0;            ///< nonzero while the search runs inside the infeasibility analysis
  int objisint = 0;           ///< 1 when the objective takes only integral values
  int ismilp = 0;             ///< 1 when the problem has no nonlinear term
  int gotdualbest = 0;        ///< 1 when the duals of the best point are known
  int gotdual = 0;            ///< 1 when the last relaxation or local solve produced duals
  int lpinit = 0;             ///< 1 while the LP layer is initialised
  int usednlpinuser2 = 0;     ///< 1 once the node lower bounding used a local NLP solve
  int cleanupcalling = 0;     ///< 1 from the clean-up solve on
  std::array<int, 5> localok{};  ///< per local-solver slot 1..5 (element slot-1): 1 available
};

struct ZanRunStats {          // time and cut statistics of the subsystems, printed by the footer
  double lpsoltime = 0;       ///< seconds in LP solves
  double mipsoltime = 0;      ///< seconds in MIP relaxation solves
  double nlpsoltime = 0;      ///< seconds in local NLP solves
  double amulttime = 0, aedgetime = 0, acvxtime = 0, abiltime = 0;  ///< assembly at build
  double arlttime = 0, aenvtime = 0, amiptime = 0;                  ///< assembly at build
  int bilcuts = 0;            ///< bilinear rows and cuts: the sum of the family's six counters
  double biltime = 0;         ///< bilinear generation time, assembly included
  int envcuts = 0;            ///< envelope cuts
  double envtime = 0;         ///< envelope time, assembly included
  int multcuts = 0;           ///< multilinear cuts
  double multtime = 0;        ///< multilinear time, assembly included
  int cvxcuts = 0;            ///< convex rows and cuts
  double cvxtime = 0;         ///< convex time, assembly included
  int nclqcutsgen = 0, nimplcutsgen = 0, nknapcutsgen = 0;  ///< clique, implication, knapsack
  int ngubcovcutsgen = 0, nflowcutsgen = 0;                 ///< GUB cover, flow cover
  int numcrreds = 0;          ///< coefficient reductions done
  double timeassemble = 0;    ///< seconds assembling the MIP cut generators
  double timesep = 0;         ///< seconds separating MIP cuts
};

/// Local-solver slot (1..5) of a solver code, 0 for a code without a slot.
constexpr int zans2i_(int code) {
  switch (code) {
    case 4: return 1;
    case 6: return 2;
    case 2: return 3;
    case 10: return 4;
    case 9: return 5;
    default: return 0;
  }
}
