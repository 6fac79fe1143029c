// The option table as data, and access to a setting through its entry.
#include "newsolver/core/zanoptiontable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Builds an entry that the options file may set. Of the three member pointers only the integer one
// is filled, and it has to agree with the kind, since zangetoption_ and zansetoption_ pick the
// pointer by kind alone. The last two arguments are the allowed range: numloc has default -2 and
// accepts -2 to 1e9. An upper bound must stay below 2147483647, or a value that passed the range
// check would still be replaced in zansetoption_.
constexpr OptEntry IU(std::string_view n, int ZanSpace::*p, double d, double lo, double hi) {
  return {n, OptKind::kInteger, OptGroup::kUser, d, lo, hi, p, nullptr, nullptr};
}
// Real counterpart of IU. The parameter type ties the entry to a double member, so naming an int
// member here does not compile. For absintfeastol the arguments mean default 1e-5 and range 1e-12
// to 0.5.
constexpr OptEntry RU(std::string_view n, double ZanSpace::*p, double d, double lo, double hi) {
  return {n, OptKind::kReal, OptGroup::kUser, d, lo, hi, nullptr, p, nullptr};
}
// Builds an integer setting that the options file cannot change: the reader's apply step reports
// such a name as not recognized and ignores the line. The two zeros are placeholders and not a
// range; agglbttdo, for instance, has the default 1, which lies outside 0 to 0.
constexpr OptEntry II(std::string_view n, int ZanSpace::*p, double d) {
  return {n, OptKind::kInteger, OptGroup::kInternal, d, 0, 0, p, nullptr, nullptr};
}
// Real counterpart of II, again without a usable range. Some defaults are markers that
// zanoptionsadjust_ replaces later: maxpretime starts at -1 and then takes the value of maxtime,
// and the -1 of mipabsgap and miprelgap gives way to epsa and epsr when there are integer
// variables.
constexpr OptEntry RI(std::string_view n, double ZanSpace::*p, double d) {
  return {n, OptKind::kReal, OptGroup::kInternal, d, 0, 0, nullptr, p, nullptr};
}
// Builds an entry that the loop in zanoptionsreset_ passes over, so a reset does not write d into
// the member. Here d serves zansetoption_ as the fallback for a number that does not fit an int.
// Like an internal setting, a kept one is refused when the options file names it.
constexpr OptEntry IK(std::string_view n, int ZanSpace::*p, double d) {
  return {n, OptKind::kInteger, OptGroup::kKept, d, 0, 0, p, nullptr, nullptr};
}
// Logical entries carry their default as a number, 1 for true and 0 for false, so that they share
// the double-valued access of the other kinds. Every logical setting in the table is built here
// and is therefore of the kept group.
constexpr OptEntry LK(std::string_view n, bool ZanSpace::*p, double d) {
  return {n, OptKind::kLogical, OptGroup::kKept, d, 0, 0, nullptr, nullptr, p};
}

// Defaults of reals: the nearest double to the decimal value, except the four single-precision
// constants (stored exactly as widened) and zero = 2^-55.
constexpr std::array kTable = {
    RU("absconfeastol", &ZanSpace::absconfeastol, 1e-5, 1e-12, 1e51),
    RU("absintfeastol", &ZanSpace::absintfeastol, 1e-5, 1e-12, 0.5),
    II("agglbttdo", &ZanSpace::agglbttdo, 1),
    IU("allowexternal", &ZanSpace::allowexternal, 0, 0, 1),
    IU("allowfiltersd", &ZanSpace::allowfiltersd, 1, 0, 1),
    IU("allowipopt", &ZanSpace::allowipopt, 0, 0, 1),
    IU("allowminos", &ZanSpace::allowminos, 0, 0, 1),
    IU("allowsnopt", &ZanSpace::allowsnopt, 0, 0, 1),
    IU("almcall", &ZanSpace::almcall, 0, 0, 1),
    II("arootlbttdo", &ZanSpace::arootlbttdo, 1),
    II("autobounds", &ZanSpace::autobounds, 1),
    II("barrier", &ZanSpace::barrier, 1),
    RI("basfra", &ZanSpace::basfra, 0.7),
    II("baskp", &ZanSpace::baskp, 1),
    II("baslen", &ZanSpace::baslen, 0),
    II("bbt", &ZanSpace::bbt, 1),
    II("bilrel", &ZanSpace::bilrel, 4),
    RU("blksize", &ZanSpace::blksize, 10, 0, 16000),
    RU("boxtol", &ZanSpace::boxtol, 1e-8, 1e-12, 1e30),
    RI("bpint", &ZanSpace::bpint, 5),
    IU("brptstra", &ZanSpace::brptstra, 0, 0, 10),
    IU("brvarstra", &ZanSpace::brvarstra, 0, 0, 10),
    LK("citdo", &ZanSpace::citdo, 1),
    II("clqdo", &ZanSpace::clqdo, 1),
    IU("compiis", &ZanSpace::compiis, 0, -5, 5),
    II("conlpdual", &ZanSpace::conlpdual, 0),
    RI("contol", &ZanSpace::contol, 1e-5),
    RI("convexratio", &ZanSpace::convexratio, 0.7),
    II("crdo", &ZanSpace::crdo, 2),
    RU("cutoff", &ZanSpace::cutoff, 1e51, -1e99, 1e99),
    II("cvxbt", &ZanSpace::cvxbt, 1),
    II("cvxequad", &ZanSpace::cvxequad, 1),
    II("cvxinitoa", &ZanSpace::cvxinitoa, 1),
    II("cvxmultiq", &ZanSpace::cvxmultiq, 1),
    II("cvxmultiqcut", &ZanSpace::cvxmultiqcut, 1),
    II("cvxrel", &ZanSpace::cvxrel, 4),
    II("cvxstatq", &ZanSpace::cvxstatq, 1),
    II("cvxuniq", &ZanSpace::cvxuniq, 1),
    II("debug", &ZanSpace::debug, 0),
    RU("deltaa", &ZanSpace::deltaa, 1e51, 1e-12, 1e51),
    RU("deltar", &ZanSpace::deltar, 1, 1e-12, 1e51),
    RU("deltat", &ZanSpace::deltat, -100, -1e51, 1e51),
    IU("deltaterm", &ZanSpace::deltaterm, 0, 0, 1),
    II("diagonalize", &ZanSpace::diagonalize, 1),
    IK("dobid", &ZanSpace::dobid, 0),
    II("docomp", &ZanSpace::docomp, 1),
    II("dolid", &ZanSpace::dolid, 2),
    II("dolifo", &ZanSpace::dolifo, 1),
    IU("dolocal", &ZanSpace::dolocal, 1, 0, 1),
    IK("dologid", &ZanSpace::dologid, 0),
    IK("domid", &ZanSpace::domid, 0),
    II("domtdo", &ZanSpace::domtdo, 1),
    IK("dopid", &ZanSpace::dopid, 0),
    II("dopostpone", &ZanSpace::dopostpone, 1),
    II("dorip", &ZanSpace::dorip, 1),
    II("douprel", &ZanSpace::douprel, -9),
    II("dout", &ZanSpace::dout, 90),
    II("doviola", &ZanSpace::doviola, 1),
    II("edgerel", &ZanSpace::edgerel, 0),
    RU("epsa", &ZanSpace::epsa, 1e-6, 1e-12, 1e51),
    RU("epsr", &ZanSpace::epsr, 0.0001, 0, 1e51),
    II("epsred", &ZanSpace::epsred, 1),
    II("every6", &ZanSpace::every6, 1),
    II("everymip", &ZanSpace::everymip, 1),
    IU("firstfeas", &ZanSpace::firstfeas, 0, 0, 1),
    II("flowdo", &ZanSpace::flowdo, 1),
    RI("fraint", &ZanSpace::fraint, 0.699999988079071044921875),
    II("gclbttdo", &ZanSpace::gclbttdo, 1),
    II("gubcovdo", &ZanSpace::gubcovdo, 1),
    RI("habstol", &ZanSpace::habstol, 0.1),
    RI("hreltol", &ZanSpace::hreltol, 0.1),
    IU("iisint", &ZanSpace::iisint, 1, 0, 1),
    IU("iisorder", &ZanSpace::iisorder, -1, -1e9, 1e9),
    IU("iisorig", &ZanSpace::iisorig, 1, 0, 1),
    II("implsdo", &ZanSpace::implsdo, 1),
    RI("infinity", &ZanSpace::infinity, 1e51),
    II("initmilp", &ZanSpace::initmilp, 0),
    II("intlengthlimit", &ZanSpace::intlengthlimit, -1),
    IU("intopt1", &ZanSpace::intopt1, 0, -1e9, 1e9),
    IU("intopt2", &ZanSpace::intopt2, 0, -1e9, 1e9),
    IU("intopt3", &ZanSpace::intopt3, 0, -1e9, 1e9),
    IU("intopt4", &ZanSpace::intopt4, 0, -1e9, 1e9),
    IU("intopt5", &ZanSpace::intopt5, 0, -1e9, 1e9),
    II("intromultdo", &ZanSpace::intromultdo, 1),
    RI("inttol", &ZanSpace::inttol, 1e-6),
    II("iscvxdo", &ZanSpace::iscvxdo, 1),
    RU("isoltol", &ZanSpace::isoltol, 0.0001, 1e-12, 10),
    II("kerberos", &ZanSpace::kerberos, 0),
    II("knapdo", &ZanSpace::knapdo, 1),
    IU("lbttdo", &ZanSpace::lbttdo, 1, 0, 1),
    II("lclbttdo", &ZanSpace::lclbttdo, 1),
    II("ldenv", &ZanSpace::ldenv, 4),
    II("levels6", &ZanSpace::levels6, 7),
    II("locbounds", &ZanSpace::locbounds, 0),
    IU("locres", &ZanSpace::locres, 0, 0, 1),
    II("logbt", &ZanSpace::logbt, 1),
    II("logiclengthlimit", &ZanSpace::logiclengthlimit, -1),
    IU("lpalg", &ZanSpace::lpalg, 0, 0, 5),
    IU("lpsol", &ZanSpace::lpsol, 3, 0, 8),
    II("lpsoldebug", &ZanSpace::lpsoldebug, 0),
    IU("lpsolopt", &ZanSpace::lpsolopt, 0, 0, 1),
    II("many1", &ZanSpace::many1, 5),
    II("many6", &ZanSpace::many6, 4),
    II("manymip", &ZanSpace::manymip, 9),
    II("manypro", &ZanSpace::manypro, 5),
    II("manyprobes", &ZanSpace::manyprobes, 5),
    II("manyunsafelps", &ZanSpace::manyunsafelps, 3),
    II("maxheur", &ZanSpace::maxheur, 5),
    IU("maximize", &ZanSpace::maximize, 0, 0, 1),
    IU("maxiphdives", &ZanSpace::maxiphdives, 7, -1, 1e9),
    II("maxipoptcalls", &ZanSpace::maxipoptcalls, -1),
    IU("maxiter", &ZanSpace::maxiter, -1, -1, 1e9),
    II("maxnodepass", &ZanSpace::maxnodepass, 5),
    IU("maxnumblks", &ZanSpace::maxnumblks, 10000, 0, 1e9),
    II("maxpppass", &ZanSpace::maxpppass, 1),
    RI("maxpretime", &ZanSpace::maxpretime, -1),
    II("maxredpass", &ZanSpace::maxredpass, 10),
    II("maxrltcuts", &ZanSpace::maxrltcuts, 0),
    RU("maxtime", &ZanSpace::maxtime, 500, -1, 1e51),
    IU("mdo", &ZanSpace::mdo, 1, 0, 1),
    RI("minint", &ZanSpace::minint, 0.00999999977648258209228515625),
    RI("mipabsgap", &ZanSpace::mipabsgap, -1),
    LK("mipcall", &ZanSpace::mipcall, 1),
    RI("mipgapratio", &ZanSpace::mipgapratio, 0.8),
    LK("mipignoreinfeas", &ZanSpace::mipignoreinfeas, 0),
    II("mipmaxfreq", &ZanSpace::mipmaxfreq, 50),
    II("mipmaxnodes", &ZanSpace::mipmaxnodes, 10000),
    II("mipmaxnodethresh", &ZanSpace::mipmaxnodethresh, 0),
    II("mipminnodes", &ZanSpace::mipminnodes, 10),
    II("mipnoutiter", &ZanSpace::mipnoutiter, 0),
    II("miprel", &ZanSpace::miprel, 4),
    RI("miprelgap", &ZanSpace::miprelgap, -1),
    II("missbounds", &ZanSpace::missbounds, 1),
    II("modbrpt", &ZanSpace::modbrpt, 1),
    II("monobt", &ZanSpace::monobt, 1),
    II("multmsize", &ZanSpace::multmsize, 2),
    II("multrel", &ZanSpace::multrel, 4),
    LK("newcvxcuts", &ZanSpace::newcvxcuts, 1),
    II("nlpdolin", &ZanSpace::nlpdolin, 1),
    II("nlpfixpermip", &ZanSpace::nlpfixpermip, 3),
    IU("nlpsol", &ZanSpace::nlpsol, -1, -1, 10),
    II("nlpsoldebug", &ZanSpace::nlpsoldebug, 0),
    IU("nlpsolopt", &ZanSpace::nlpsolopt, 0, 0, 1),
    IU("nodesel", &ZanSpace::nodesel, 0, 0, 10),
    IU("nouter1", &ZanSpace::nouter1, 4, 0, 100),
    IU("noutiter", &ZanSpace::noutiter, 4, 0, 100),
    IU("noutpervar", &ZanSpace::noutpervar, 4, 0, 100),
    II("numbranch", &ZanSpace::numbranch, -1),
    II("numleftopen", &ZanSpace::numleftopen, 0),
    IU("numloc", &ZanSpace::numloc, -2, -2, 1e9),
    II("numprint", &ZanSpace::numprint, -1),
    II("numprintdual", &ZanSpace::numprintdual, -1),
    II("numrightopen", &ZanSpace::numrightopen, 0),
    IU("numsol", &ZanSpace::numsol, 1, -1, 1e9),
    II("numstore", &ZanSpace::numstore, -1),
    IU("obttdo", &ZanSpace::obttdo, 1, 0, 1),
    IU("outgrid", &ZanSpace::outgrid, 20, 1, 100000),
    II("pbin", &ZanSpace::pbin, 0),
    IU("pdo", &ZanSpace::pdo, -2, -2, 1e9),
    II("pend", &ZanSpace::pend, -1),
    II("pfreq", &ZanSpace::pfreq, 3),
    II("pmdo", &ZanSpace::pmdo, 1),
    RI("postabstol", &ZanSpace::postabstol, 1e51),
    RI("postreltol", &ZanSpace::postreltol, 1e51),
    II("powbt", &ZanSpace::powbt, 1),
    II("ppcdo", &ZanSpace::ppcdo, 0),
    II("ppdo", &ZanSpace::ppdo, 19),
    LK("prcore", &ZanSpace::prcore, 0),
    II("prelpdo", &ZanSpace::prelpdo, 0),
    II("presdpdo", &ZanSpace::presdpdo, 1),
    II("presolvedo", &ZanSpace::presolvedo, 0),
    IU("prfreq", &ZanSpace::prfreq, 1000000, 0, 1e9),
    IU("prlevel", &ZanSpace::prlevel, 1, 0, 1e9),
    RI("profra", &ZanSpace::profra, 0.670000016689300537109375),
    RI("prowinratio", &ZanSpace::prowinratio, 0.800000011920928955078125),
    RU("prtimefreq", &ZanSpace::prtimefreq, 30, 0, 1e51),
    LK("pscdo", &ZanSpace::pscdo, 1),
    II("pstart", &ZanSpace::pstart, 0),
    II("pxdo", &ZanSpace::pxdo, -1),
    II("qplin", &ZanSpace::qplin, 0),
    IU("qpsol", &ZanSpace::qpsol, 2, 0, 4),
    IU("qpsolopt", &ZanSpace::qpsolopt, 0, 0, 1),
    LK("rbt", &ZanSpace::rbt, 0),
    II("reallengthlimit", &ZanSpace::reallengthlimit, -1),
    RU("realopt1", &ZanSpace::realopt1, 0, -1e51, 1e51),
    RU("realopt2", &ZanSpace::realopt2, 0, -1e51, 1e51),
    RU("realopt3", &ZanSpace::realopt3, 0, -1e51, 1e51),
    RU("realopt4", &ZanSpace::realopt4, 0, -1e51, 1e51),
    RU("realopt5", &ZanSpace::realopt5, 0, -1e51, 1e51),
    RI("redabstol", &ZanSpace::redabstol, 0.1),
    II("redbranch", &ZanSpace::redbranch, 0),
    RI("redreltol", &ZanSpace::redreltol, 0.1),
    RU("relconfeastol", &ZanSpace::relconfeastol, 0, 0, 0.1),
    RU("relintfeastol", &ZanSpace::relintfeastol, 0, 0, 0.1),
    IU("results", &ZanSpace::results, 1, 0, 1),
    II("rltrel", &ZanSpace::rltrel, 0),
    IK("rltvioltyp", &ZanSpace::rltvioltyp, 0),
    LK("rtmdo", &ZanSpace::rtmdo, 1),
    LK("safelp", &ZanSpace::safelp, 1),
    LK("scalealin", &ZanSpace::scalealin, 1),
    IU("sdpsol", &ZanSpace::sdpsol, 6, 6, 6),
    IU("sdpsolopt", &ZanSpace::sdpsolopt, 0, 0, 1),
    IU("subpara", &ZanSpace::subpara, 1, 1, 1e9),
    IU("summary", &ZanSpace::summary, 1, 0, 1),
    IU("tdo", &ZanSpace::tdo, 1, 0, 1),
    IU("times", &ZanSpace::times, 1, 0, 1),
    II("tripletsdo", &ZanSpace::tripletsdo, 1),
    II("twoways", &ZanSpace::twoways, 1),
    II("usave", &ZanSpace::usave, 0),
    II("writebranch", &ZanSpace::writebranch, 0),
    II("writelocallp", &ZanSpace::writelocallp, 0),
    II("writerelax", &ZanSpace::writerelax, 0),
    II("xtrmdo", &ZanSpace::xtrmdo, 1),
    RI("zero", &ZanSpace::zero, 0x1p-55),
};

}  // namespace

// Gives a view, not a copy. The table is a constant with static storage, so the view and pointers
// to its entries stay valid for the whole run. The entries come in ascending order of name.
std::span<const OptEntry> zanoptiontable_() { return kTable; }

// Binary search, which works only while kTable is sorted by name in character order, digits before
// letters: many1, many6, manymip. An entry put in the wrong place can make itself or other names
// impossible to find. The match is exact, so the caller has to lower the letters and drop trailing
// blanks first.
const OptEntry* zanfindoption_(std::string_view name) {
  // lower_bound gives the first entry whose name is not less than the one sought, which need not
  // be equal: "maxtim" lands on maxtime.
  auto it = std::lower_bound(kTable.begin(), kTable.end(), name,
                             [](const OptEntry& e, std::string_view n) { return e.name < n; });
  // The end test must come first, because a name sorting after "zero" yields the end position,
  // which must not be dereferenced. The equality test then turns a near miss such as "maxtim" into
  // a null pointer, which callers have to expect for an unknown name.
  return it != kTable.end() && it->name == name ? &*it : nullptr;
}

// Reads the live value in zanspace, not the default in the entry. One double serves all three
// kinds, and an int of 32 bits passes through it without loss.
double zangetoption_(const OptEntry& e) {
  switch (e.kind) {
    case OptKind::kInteger: return zanspace.*e.ival;
    case OptKind::kReal: return zanspace.*e.rval;
    // The logical is written out as 1 or 0, the form that zansetoption_ takes back, so a value
    // read here can be stored again unchanged.
    case OptKind::kLogical: return zanspace.*e.lval ? 1.0 : 0.0;
  }
  // Reached only if kind holds something other than the three cases above.
  return 0;
}

// Stores a value without looking at the entry's range, so a user value has to pass zanoptcheck_
// before, as the options file reader does. Just one of the member pointers is set in an entry, and
// using another one would dereference null; the switch on kind prevents that.
void zansetoption_(const OptEntry& e, double v) {
  switch (e.kind) {
    // Converting a double beyond the int range is undefined in C++, hence the test before the
    // cast. NaN needs its own test because every ordered comparison with it is false. For maxiter,
    // 3e9 would give the default -1. The limits are strict: 2147483647 itself also falls back to
    // the default.
    case OptKind::kInteger:
      // A user value is range-checked first; the guard keeps any other value defined.
      if (std::isnan(v) || std::fabs(v) >= 2147483647.0) v = e.def;
      // The fraction is cut towards zero, not rounded: 2.9 gives 2 and -1.5 gives -1.
      zanspace.*e.ival = static_cast<int>(std::trunc(v));
      return;
    // Reals have no guard: NaN or an infinity would be stored as it comes.
    case OptKind::kReal: zanspace.*e.rval = v; return;
    // Only a value that rounds to 1 is true, so not every nonzero number counts. Halves round away
    // from zero: 0.5 and 1.4 give true, 1.5 rounds to 2 and gives false, as do -1 and NaN.
    case OptKind::kLogical: zanspace.*e.lval = std::round(v) == 1.0; return;
  }
}

// Has to run before the options file is applied, as zanoptions_ does, because it discards whatever
// settings were made earlier.
void zanoptionsreset_() {
  // Assigning through the base reference replaces just the ZanOptions part of zanspace; the
  // members that ZanSpace holds outside it keep their values.
  static_cast<ZanOptions&>(zanspace) = {};
  // The table's defaults go on top of the fresh ZanOptions, so this loop must stay second; the
  // assignment would otherwise wipe the defaults of members in that part. Kept entries are left
  // with what they hold after the assignment. The integer defaults all fit an int, so the fallback
  // in zansetoption_ does not come into play here.
  for (const OptEntry& e : kTable)
    if (e.group != OptGroup::kKept) zansetoption_(e, e.def);
}
