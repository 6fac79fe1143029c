// The hand-over: dimensions, the options that shape the problem data, the set-up, and the
// bound clamping before the solver entry runs.
#include <algorithm>
#include <climits>
#include <string_view>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanputonz.h"
#include "newsolver/core/zanspace.h"

namespace zannlpcore {
// The problem dimensions shared by the set-up and the solver entry: zannlpstoreprob_ clears and
// fills them, zannlpmoredimensions_ adds the cut-round rows, and zannlp_ later reads norig. The
// hand-over therefore has to run before the solver entry.
constinit ZanDimensions s{};
}  // namespace zannlpcore

namespace {

using zannlpcore::s;

// Pairs the name of a setting with the int member it lands in, so that one loop serves a whole
// table.
struct IntSetting {
  std::string_view name;
  int ZanOptions::*member;
};

// Read in this order; bpint (real) follows ldenv and citdo (logical) follows ppdo.
constexpr IntSetting kFirstSettings[] = {
    {"dolocal", &ZanOptions::dolocal}, {"numloc", &ZanOptions::numloc},
    {"lpsol", &ZanOptions::lpsol},     {"nlpsol", &ZanOptions::nlpsol},
    {"nlpdolin", &ZanOptions::nlpdolin}, {"noutiter", &ZanOptions::noutiter},
    {"miprel", &ZanOptions::miprel},   {"multrel", &ZanOptions::multrel},
    {"edgerel", &ZanOptions::edgerel}, {"cvxrel", &ZanOptions::cvxrel},
    {"rltrel", &ZanOptions::rltrel},   {"ldenv", &ZanOptions::ldenv}};
constexpr IntSetting kMiddleSettings[] = {
    {"bilrel", &ZanOptions::bilrel},   {"dorip", &ZanOptions::dorip},
    {"mdo", &ZanOptions::mdo},         {"pdo", &ZanOptions::pdo},
    {"tdo", &ZanOptions::tdo},         {"numleftopen", &ZanOptions::numleftopen},
    {"numrightopen", &ZanOptions::numrightopen}, {"locres", &ZanOptions::locres},
    {"redbranch", &ZanOptions::redbranch}, {"xtrmdo", &ZanOptions::xtrmdo},
    {"numsol", &ZanOptions::numsol},   {"ppdo", &ZanOptions::ppdo}};
constexpr IntSetting kLastSettings[] = {
    {"crdo", &ZanOptions::crdo}, {"docomp", &ZanOptions::docomp},
    {"compiis", &ZanOptions::compiis}};

// Passes each member's current value along with its name and truncates the result to an int, so
// the members must hold their starting values before the call.
template <std::size_t N>
void readInts(const IntSetting (&table)[N]) {
  ZanOptions& o = zanspace;
  for (const IntSetting& e : table)
    o.*e.member = zantruncatedint(zanreadsetting(e.name, static_cast<double>(o.*e.member)));
}

// Reads the tables in order, then settles the options that depend on others. z.numint must already
// be stored, because the last rule tests it.
void readSettings() {
  ZanSpace& z = zanspace;
  readInts(kFirstSettings);
  z.bpint = zanreadsetting("bpint", z.bpint);
  readInts(kMiddleSettings);
  z.citdo = zanval2logical_(zanreadsetting("citdo", zanlogical2val_(z.citdo)));
  readInts(kLastSettings);
  // If noutiter is still 0 when zannlpmoredimensions_ runs, the nconveq term vanishes, and so do
  // the capped terms whose options are not negative; the fixed 6 rows remain.
  if (z.lpsol != 3 && z.lpsol != 8 && z.nlpdolin == 1) z.noutiter = 0;
  // Without integer variables the integrality cuts get no rounds, so mmipcut adds nothing to the
  // row count.
  if (z.numint == 0) z.miprel = 0;
}

}  // namespace

// Combines options from z with dimensions from s, so both must be final before the call; a later
// change to either needs another call.
void zannlpmoredimensions_() {
  ZanSpace& z = zanspace;
  // The largest of three needs, so that one limit covers them all: mref 10, mlin 14 and mb 12 give
  // max(11, 15, 12) = 15.
  z.maxrows = std::max({z.mref + 1, s.mlin + 1, s.mb});
  z.maxnes = std::max({z.neref + 1, s.n + s.nelin, s.neb});
  const int k = z.noutiter;
  // The nconveq rows count once per outer round, the other families for at most noutiter rounds.
  // With noutiter 3, nconveq 2, multrel 4, mmultcut 5 and the other products zero, this is 2*3 +
  // 3*5 + 6 = 27.
  s.mcutrounds = s.nconveq * k + std::min(k, z.multrel) * s.mmultcut +
                 std::min(k, z.cvxrel) * s.mcvxcut + std::min(k, z.ldenv) * s.menvcut +
                 std::min(k, z.bilrel) * s.mbilcut + std::min(k, z.miprel) * s.mmipcut + 6;
}

// A thousandth of epsa, kept within 1e-9 and 1e-6: epsa 1e-5 gives 1e-8, 1e-2 is cut to 1e-6, and
// 1e-7 is raised to 1e-9.
double zanlpfeastol_(double epsa) {
  const double t = epsa / 1000;
  if (!(t > 1e-9)) return 1e-9;  // also for a NaN epsa
  return std::min(t, 1e-6);
}

// Resets the search state, stores sizes and times, reads the settings, derives the limits and
// passes the caller's arrays on to zanputonz_. The scalars are copied into z and s, the arrays
// only pointed to.
void zannlpstoreprob_(
    const int& mmono, const int& mbil, const int& mlin, const int& nstat, const int& nestat,
    const int& mcvxstat, const int& mbilstat, const int& minit, const int& neinit,
    const int& mpow, const int& mlog, const int& mmultcut, const int& medgecut,
    const int& mcvxcut, const int& menvcut, const int& mrltcut, const int& mmipcut,
    const int& nemipcut, const int& mmultinit, const int& nemultinit, const int& medgeinit,
    const int& needgeinit, const int& mcvxinit, const int& necvxinit, const int& mmipinit,
    const int& nemipinit, const int& mbilinit, const int& nebilinit, const int& mbilcut,
    const int& mref, const int& n, const int& morig, const int& norig, const int& mb,
    const int& nb, const int& neb, const int& ne, const int& nelin, const int& neref,
    const int& nerefcuts, const int& mshape1, const int& nshape1, const int& neshape1,
    const int& mshape2, const int& nshape2, const int& neshape2, const int* imap,
    const double* b, const int* ib, const int* jb, const int& nnobj, const int& nnjac,
    const int& nnconjac, const int& nenl, const int& nconveq, const int* conveq,
    const int& nconvreq, const int* convreq, const int* mapn, const int* mapnto,
    const int* mapm, const int* mapmto, const double* linc, const double* feval,
    const double* az, const int* iaz, const int* jaz, const double* alin, const int* jalin,
    const int* ialin, const int* monox, const double* monop, const int* monoy,
    const double* powp, const int* powx, const int* powy, const int* logx, const int* logy,
    const int* bilx, const int* bily, const int* bilw, const double* c, const double* lrlin,
    const double* urlin, const double* lr, const double* ur, const double* priority,
    const int* nlinvar, const int* typeofvar, const int* auxrow, const int& numint,
    const double& objadd, const double& starttime, const double* xlo, const double* xup,
    const int* eqtype, const double& amulttime, const double& aedgetime,
    const double& acvxtime, const double& abiltime, const double& arlttime,
    const double& aenvtime, const double& amiptime, int& status, const int* rowofcons) {
  ZanSpace& z = zanspace;
  // Starts negative because zantro_ tests the sign: below zero it keeps starttime and books the
  // time so far as parser time, otherwise it restarts the clock.
  status = -100;
  // A new problem starts from a fresh search state: a second solve in the same process must
  // not report the bounds or the incumbent of the first.
  static_cast<ZanSearchState&>(z) = {};
  // Stored ahead of readSettings, which clears miprel when numint is 0.
  z.numint = numint;
  z.mref = mref;
  z.nref = n;
  z.neref = neref;
  z.mpow = mpow;
  z.mlog = mlog;
  z.mbil = mbil;
  z.mmono = mmono;
  // A model is marked 1 only when it has no monomial, bilinear, power or logarithmic terms at all.
  z.ismilp = mmono + mbil + mpow + mlog == 0 ? 1 : 0;
  readSettings();
  z.starttime = starttime;
  z.amulttime = amulttime;
  z.aedgetime = aedgetime;
  z.acvxtime = acvxtime;
  z.abiltime = abiltime;
  z.arlttime = arlttime;
  z.aenvtime = aenvtime;
  z.amiptime = amiptime;
  z.objadd = objadd;
  // Clears the dimensions of an earlier problem. It has to come before the assignments below, and
  // mcutrounds stays at its initial value until zannlpmoredimensions_ sets it.
  s = {};
  s.mlin = mlin;
  s.nstat = nstat;
  // The linear rows without the static ones: mlin 12 with nstat 3 leaves 9. The next line does the
  // same for the nonzeros.
  s.mlinbase = mlin - nstat;
  s.nelinbase = nelin - nestat;
  s.mcvxstat = mcvxstat;
  s.mbilstat = mbilstat;
  s.minit = minit;
  s.neinit = neinit;
  s.mmultcut = mmultcut, s.medgecut = medgecut, s.mcvxcut = mcvxcut, s.menvcut = menvcut;
  s.mrltcut = mrltcut, s.mmipcut = mmipcut, s.nemipcut = nemipcut;
  s.mmultinit = mmultinit, s.nemultinit = nemultinit;
  s.medgeinit = medgeinit, s.needgeinit = needgeinit;
  s.mcvxinit = mcvxinit, s.necvxinit = necvxinit, s.mmipinit = mmipinit;
  s.nemipinit = nemipinit, s.mbilinit = mbilinit, s.nebilinit = nebilinit;
  s.mbilcut = mbilcut;
  s.n = n, s.morig = morig, s.norig = norig;
  s.mb = mb, s.nb = nb, s.neb = neb, s.ne = ne, s.nelin = nelin, s.nerefcuts = nerefcuts;
  s.mshape1 = mshape1, s.nshape1 = nshape1, s.neshape1 = neshape1;
  s.mshape2 = mshape2, s.nshape2 = nshape2, s.neshape2 = neshape2;
  s.nnobj = nnobj, s.nnjac = nnjac, s.nnconjac = nnconjac, s.nenl = nenl;
  s.nconveq = nconveq, s.nconvreq = nconvreq;
  z.n = n, z.norig = norig, z.morig = morig;
  z.subfeastol = zanlpfeastol_(z.epsa);
  zannlpoptions_();
  // Comes after the last assignment to s and after both option steps, since it reads the round
  // counts as well as the sizes.
  zannlpmoredimensions_();
  // Holds only borrowed pointers for the arrays, so the caller's storage must stay valid
  // throughout the zanputonz_ call.
  ZanHandoverArrays h;
  h.imap = imap, h.az = az, h.iaz = iaz, h.jaz = jaz;
  h.alin = alin, h.ialin = ialin, h.jalin = jalin, h.b = b, h.ib = ib, h.jb = jb;
  h.mapn = mapn, h.mapnto = mapnto, h.mapm = mapm, h.mapmto = mapmto;
  h.linc = linc, h.feval = feval, h.conveq = conveq, h.convreq = convreq;
  h.monox = monox, h.monop = monop, h.monoy = monoy;
  h.powp = powp, h.powx = powx, h.powy = powy, h.logx = logx, h.logy = logy;
  h.bilx = bilx, h.bily = bily, h.bilw = bilw;
  h.c = c, h.lrlin = lrlin, h.urlin = urlin, h.lr = lr, h.ur = ur;
  h.priority = priority, h.bpint = z.bpint, h.xlo = xlo, h.xup = xup;
  h.nlinvar = nlinvar, h.typeofvar = typeofvar, h.auxrow = auxrow, h.eqtype = eqtype;
  h.rowofcons = rowofcons;
  zanputonz_(h, status);
}

double zannlp_(double* xlo, double* xup, int& n, int& status, double& lbound, double& ubound,
               double* xbest, double* vardual, double* rowdual, int& rayflag,
               double* rayvertex, double* raydir, double& cpu) {
  // Status 7 means an allocation failed: the bounds are left alone, and zantro_ skips the solve
  // for the same status.
  if (status != 7) {
    // A bound at or beyond the option `infinity` is none. The solver core works with the
    // setting's default, to which its start resets every setting, so such a bound enters as
    // that value: set to the option's own value it would enter as a finite bound, and an
    // unbounded model would be proven optimal at it.
    double inf = zanspace.infinity;
    // zantro_ reads the whole options file only later, after the bounds have been copied in, so
    // this one option is fetched ahead for the comparison below.
    zanoneoption_(zanoptionsfilepath(), "infinity", inf);
    const double none = ZanOptions{}.infinity;
    // Capped at n so that the first loop stays inside the n bounds of the caller's arrays.
    const int norig = std::min(s.norig, n);
    for (int i = 0; i < norig; ++i) {
      if (xlo[i] <= -inf) xlo[i] = -none;
      if (xup[i] >= inf) xup[i] = none;
    }
    // Variables after the first norig lose whatever bounds came in and start free: with norig 5
    // and n 8, indices 5 to 7 are opened.
    for (int i = norig; i < n; ++i) {
      xlo[i] = -none;
      xup[i] = none;
    }
  }
  return zantro_(xlo, xup, n, status, lbound, ubound, xbest, vardual, rowdual, rayflag,
                 rayvertex, raydir, cpu);
}
