// The problem held by the solver core: its dimension record, the counts kept for the whole
// run, the problem arrays filled at the hand-over and the work vectors sized with them.
//
// Numbering: variables 1..n with the integer variables first (1..numint), then the other
// original variables up to norig, then one auxiliary variable per rewritten term. Original
// constraints 1..morig in the local solver's order. The linear relaxation alin has mlin rows:
// the linear rows, the convex and bilinear static rows, and the objective row last.
#pragma once

#include "newsolver/core/zanarray.h"

namespace zannlpcore {

/// Dimensions of the stored problem, 32-bit integers in their fixed order.
struct ZanDimensions {
  int mlin = 0;          ///< rows of alin
  int reserved1 = 0;     ///< not used
  int mlinbase = 0;      ///< mlin - nstat: the linear rows plus the objective row
  int reserved2 = 0;     ///< not used
  int morig = 0;         ///< original constraints
  int n = 0;             ///< all variables
  int norig = 0;         ///< original variables
  int nnobj = 0;         ///< leading variables nonlinear in the objective
  int nnjac = 0;         ///< leading variables nonlinear anywhere
  int nnconjac = 0;      ///< leading constraints that are nonlinear
  int nenl = 0;          ///< nonzeros of the leading nnconjac x nnjac Jacobian block
  int mb = 0;            ///< rows of the gradient pattern b: morig + 1
  int nb = 0;            ///< columns of b: norig
  int neb = 0;           ///< nonzeros of b
  int nconveq = 0;       ///< entries of conveq
  int nconvreq = 0;      ///< entries of convreq
  int mshape1 = 0, nshape1 = 0, neshape1 = 0;  ///< first reserved matrix shape (0)
  int mshape2 = 0, nshape2 = 0, neshape2 = 0;  ///< second reserved matrix shape (0)
  int reserved3 = 0, reserved4 = 0, reserved5 = 0, reserved6 = 0;  ///< not used
  int ne = 0;            ///< nonzeros of the constraint Jacobian pattern az
  int nelin = 0;         ///< nonzeros of alin
  int reserved7 = 0;     ///< not used
  int nerefcuts = 0;     ///< nonzeros of all cut rows of one round
  int mmultcut = 0;      ///< multilinear cut rows
  int medgecut = 0;      ///< edge cut rows (never assembled: 0)
  int mcvxcut = 0;       ///< convex cut rows
  int menvcut = 0;       ///< envelope cut rows
  int mrltcut = 0;       ///< RLT cut rows (never assembled: 0)
  int mmipcut = 0;       ///< MIP cut rows
  int nemipcut = 0;      ///< MIP cut nonzeros
  int mmultinit = 0;     ///< multilinear initial rows
  int nemultinit = 0;    ///< multilinear initial nonzeros
  int medgeinit = 0;     ///< edge initial rows (0)
  int needgeinit = 0;    ///< edge initial nonzeros (0)
  int mcvxinit = 0;      ///< convex initial rows
  int necvxinit = 0;     ///< convex initial nonzeros
  int mmipinit = 0;      ///< MIP initial rows
  int nemipinit = 0;     ///< MIP initial nonzeros
  int mbilinit = 0;      ///< bilinear initial rows
  int nebilinit = 0;     ///< bilinear initial nonzeros
  int minit = 0;         ///< rows of all initial rows
  int neinit = 0;        ///< nonzeros of all initial rows
  int mbilcut = 0;       ///< bilinear cut rows
  int nstat = 0;         ///< static rows in alin (convex plus bilinear)
  int nelinbase = 0;     ///< nelin minus the nonzeros of the static rows
  int mcvxstat = 0;      ///< convex static rows, right after the linear rows
  int mbilstat = 0;      ///< bilinear static rows, after the convex ones
  int mcutrounds = 0;    ///< rows reserved for all cut rounds
};

/// The dimension record of the stored problem.
extern ZanDimensions s;

}  // namespace zannlpcore

struct ZanProblemScalars {    // set at the hand-over, kept by the release
  int numint = 0;             ///< integer variables (columns 1..numint)
  int mmono = 0;              ///< monomial terms
  int mbil = 0;               ///< bilinear terms
  int mpow = 0;               ///< power terms
  int mlog = 0;               ///< logarithm terms
  int neref = 0;              ///< maximum nonzeros of the relaxation LP
  int nref = 0;               ///< n
  int maxrows = 0;            ///< row capacity of the LP row buffers
  int maxnes = 0;             ///< nonzero capacity of the LP row buffers
  int mcomp = 0;              ///< entries of the complementarity list
  int nncon = 0;              ///< constraints whose alin row holds an auxiliary variable
  int numrlxnonly = 0;        ///< relaxation-only rows among the linear rows
  int numredelems = 0;        ///< elements coefficient reduction can work on; 0 none
  int mlinagg = 0;            ///< rows of the aggregated linear form; 0 when empty
  int mlinplusagg = 0;        ///< rows of the linear plus aggregated form; 0 when empty
};

struct ZanProblemArrays {     // filled at the hand-over, freed by zannlpfree_
  Array1<double> alin;        ///< real(nelin): values of alin, row by row
  Array1<int> jalin;          ///< int(nelin): column of each value
  Array1<int> ialin;          ///< int(mlin+1): row starts
  Array1<double> lrlin;       ///< real(mlin+1): lower sides; rows 1..mlin-1 filled
  Array1<double> urlin;       ///< real(mlin+1): upper sides; rows 1..mlin-1 filled
  Array1<int> eqtype;         ///< int(mlinbase): 0 ordinary, 1 relax-only, 2 convex, 3 both, 4 aux
  Array1<double> lr;          ///< real(morig): lower sides of the original constraints
  Array1<double> ur;          ///< real(morig): upper sides of the original constraints
  Array1<int> mapmtoalin;     ///< int(morig): alin row of each constraint, 0 when it has none
  Array1<int> modelorder;     ///< int(norig): variable at each place of the model's order; empty: the same
  Array1<int> nleq;           ///< logical(morig): alin row of the constraint holds an auxiliary
  Array1<double> c;           ///< real(n): objective coefficients of the relaxation
  Array1<double> linc;        ///< real(nb): dense linear objective, local solver's order
  Array1<double> feval;       ///< real(mb): constant of each row program, objective first
  Array1<double> az;          ///< real(ne): Jacobian pattern values, compressed columns
  Array1<int> iaz;            ///< int(ne): row indices
  Array1<int> jaz;            ///< int(norig+1): column starts
  Array1<double> b;           ///< real(neb): gradient pattern values, compressed columns
  Array1<int> ib;             ///< int(neb): row indices
  Array1<int> jb;             ///< int(nb+1): column starts
  Array1<int> mapn;           ///< int(norig): variable permutation to the local solver's order
  Array1<int> mapnto;         ///< int(norig): its inverse
  Array1<int> mapm;           ///< int(morig): constraint permutation
  Array1<int> mapmto;         ///< int(morig): its inverse
  Array1<int> imap;           ///< int(n): identity map of the front end
  Array1<int> conveq;         ///< int(max(nconveq,1)): CONVEX_EQ constraints
  Array1<int> convreq;        ///< int(nconvreq): the relaxation-only CONVEX_EQ constraints
  Array1<int> logx, logy;     ///< int(max(mlog,1)): y = log(x)
  Array1<int> powx, powy;     ///< int(max(mpow,1)): y = p^x
  Array1<double> powp;        ///< real(max(mpow,1)): the constant base p
  Array1<int> monox, monoy;   ///< int(max(mmono,1)): y = x^p
  Array1<double> monop;       ///< real(max(mmono,1)): the constant exponent p
  Array1<int> bilx, bily, bilw;  ///< int(max(mbil,1)): w = x*y
  Array1<int> nlinvar;        ///< int(n): kind code of each variable
  Array1<int> typeofvar;      ///< int(n): 0 continuous, 1 binary, 2 general integer
  Array1<int> introrow;       ///< int, elements norig+1..n: defining alin row of an auxiliary
  Array1<double> introcoeff;  ///< real(n): -1, the auxiliary's coefficient in its row
  Array1<double> bpref;       ///< real(n): branching preference
  Array1<int> branchit;       ///< logical(n): eligible for branching
  Array1<int> branchit2;      ///< logical(n): copy of branchit
  Array1<int> storeit;        ///< logical(n): bounds stored per node
  Array1<int> probeit;        ///< logical(n): eligible for probing
  Array1<int> compx, compy, compw;  ///< int(mcomp): variable, partner, product
  Array1<int> compstart;      ///< int(n+1): first complementarity entry of each variable
  Array1<int> xtrm;           ///< logical(n), only with xtrmdo 1: may sit at a range end
  Array1<double> alinpure;    ///< pure copies for range reduction (xtrmdo 1, no pow/log)
  Array1<int> jalinpure, ialinpure;
  Array1<double> lrpure, urpure;
  Array1<int> monoxpure, monoypure;
  Array1<double> monoppure;
  Array1<int> bilxpure, bilypure, bilwpure, nlinvarpure;
  Array1<int> binstat;        ///< int(numint), only with citdo and a binary variable
  Array1<double> solutions;   ///< real(max(numsol,1) * norig): solution pool points
  Array1<double> solheap;     ///< heap of max(numsol,1) entries laid out on reals
  Array1<int> solindex;       ///< int(max(numsol,1)): heap positions
  Array1<double> xloorig, xuporig;  ///< real(norig), with compiis: bounds before presolve
  Array1<double> lrorig, urorig;    ///< real(morig), with compiis: sides before presolve
  Array1<int> alin2bilstat;   ///< int(mlin+1), with compiis: start of each row's static rows
  Array1<int> bilstatrows;    ///< int(mbilstat): the static rows per alin row
  Array1<double> lrbilstat, urbilstat;  ///< real(mbilstat): their sides
  Array1<int> fbbt;           ///< int(10): counters of the range-reduction hook
  Array1<int> indbin, inddisc, indcont;  ///< class lists of the node store
};

struct ZanWorkVectors {       // sized at the hand-over, contents written by the search
  Array1<double> violas, xlevel, ylevel, ylevelprime, ylo, yup, marg, length;  ///< real(n)
  Array1<double> xlopres, xuppres, lc6, uc6, vertex, direction, trialpoint, marg6;
  Array1<double> lc2, uc2, pplc1, ppuc1, pplc2, ppuc2, xn, margn, margcopy, ycopy;
  Array1<double> lccopy, uccopy, xcoeff, arefpr, cprelp;
  Array1<double> margloc;                            ///< marginals of a local search's point
  Array1<double> lcdar, ucdar, xdar, margdar;        ///< real(n) when integers exist
  Array1<double> pcrlc0, pcruc0, pcrlc1, pcruc1;     ///< real(n) with probing or reduction
  Array1<int> fixed;                                 ///< logical, as pcrlc0
  Array1<double> pobj, pmarg, stylevel, stmarg;      ///< real(n) or 1
  Array1<double> nlpslc, nlpsuc, nlpsxin, nlpsmarg, xboundinglp;  ///< real(norig)
  Array1<double> nlpslr, nlpsur, lr6, ur6;           ///< real(mb)
  Array1<double> nlpsx, xs1;                         ///< real(mb + nb)
  Array1<double> nlpspivec, piloc, pi6;              ///< real(max(mb, mlin + 1))
  Array1<double> lr2, ur2;                           ///< real(1): no reader
  Array1<int> active;                                ///< logical(1): no reader
  Array1<int> free;                                  ///< logical(numint)
  Array1<double> iphmeasure;                         ///< real(numint)
  Array1<int> iphorder;                              ///< int(numint)
  Array1<int> leftopen, rightopen;                   ///< int(numleftopen), int(numrightopen)
  Array1<double> localobjs, orderedobjs;             ///< real(1 or numloc)
  Array1<int> orderloc, countloc;                    ///< int(1 or numloc)
};

struct ZanForeignArrays {     // allocated in zanspace by other subsystems, freed by zannlpfree_
  Array1<double> alinagg;     ///< aggregated linear form: values
  Array1<int> ialinagg, jalinagg;
  Array1<double> lrlinagg, urlinagg;
  Array1<int> rowagg;
  Array1<double> alinplusagg; ///< linear rows plus aggregated rows: values
  Array1<int> ialinplusagg, jalinplusagg;
  Array1<double> lrlinplusagg, urlinplusagg;
  Array1<int> eqtypeplusagg;
  Array1<int> multi, multj;   ///< identified relations x(multi) = multc1 x(multj) + multc2
  Array1<double> multc1, multc2;
  Array1<int> crcounts, crelemalin, crelemared, crelemrow;  ///< coefficient reduction
  Array1<double> crlr, crur;
  Array1<int> crpotrow, crstarts;
  Array1<double> crvalue;
  Array1<double> ared;        ///< reduced rows
  Array1<int> iared, jared;
  Array1<double> lrred, urred;
  Array1<int> redrow, reducedrow;
  Array1<double> rtbnd;       ///< stored root marginals
  Array1<int> rtind;
  Array1<double> rtmarg;
  Array1<int> rtupper;
  Array1<double> aquad;       ///< quadratic forms
  Array1<int> iquad, jquad;
  Array1<double> lrquad, urquad;
  Array1<double> lradd2, uradd2, xkerb;
  Array1<int> sortindcomp;
};
