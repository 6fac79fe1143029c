// Environment, parameters, clock, error texts, and the test controls: the script that steers
// the answers and the log of the calls received.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <set>
#include <sstream>
#include <type_traits>

#include "newsolver/lp/cplexclp/cpxclp.h"

namespace cpxclp {
namespace {

// What the script asks for. Lists are consumed one entry per solve; an entry of -1 means the
// solve's own answer.
struct Script {
  std::deque<int> lpstat, lpsoln, mipstat;
  std::deque<double> mipbound;
  std::map<std::string, std::set<int>> fail;   ///< entry -> call numbers (empty: every call)
  std::map<std::string, int> calls;            ///< calls of each failing entry so far
  std::map<int, std::set<double>> failparam;   ///< parameter -> values (empty: any value)
  bool mipsigint = false;
};

Script& script() {
  static Script s;
  return s;
}

std::string& calllog() {
  static std::string s;
  return s;
}

std::set<zancpxenv*>& liveenvironments() {  ///< environments opened and not yet closed
  static std::set<zancpxenv*> s;
  return s;
}

std::FILE*& logfile() {
  static std::FILE* f = nullptr;
  return f;
}

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\n") - a + 1);
}

std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> v;
  std::stringstream in(s);
  for (std::string w; std::getline(in, w, c);)
    if (!trim(w).empty()) v.push_back(trim(w));
  return v;
}

bool toint(const std::string& w, int& v) {
  char* end = nullptr;
  const long x = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end != '\0' || x < -1000000 || x > 1000000) return false;
  v = static_cast<int>(x);
  return true;
}

bool todouble(const std::string& w, double& v) {
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  return end != w.c_str() && *end == '\0';
}

// A list of statuses: integers, '*' for the solve's own answer.
bool statuses(const std::vector<std::string>& words, std::deque<int>& out) {
  for (const std::string& w : words) {
    int v = -1;
    if (w != "*" && (!toint(w, v) || v < 0)) return false;
    out.push_back(v);
  }
  return true;
}

// A list of solution kinds: none, primal, dual, both, '*' for the solve's own.
bool solutions(const std::vector<std::string>& words, std::deque<int>& out) {
  for (const std::string& w : words) {
    if (w == "*") out.push_back(-1);
    else if (w == "none") out.push_back(0);
    else if (w == "primal") out.push_back(1);
    else if (w == "dual") out.push_back(2);
    else if (w == "both") out.push_back(3);
    else return false;
  }
  return true;
}

bool bounds(const std::vector<std::string>& words, std::deque<double>& out) {
  for (const std::string& w : words) {
    double v = 0;
    if (!todouble(w, v)) return false;
    out.push_back(v);
  }
  return true;
}

bool failures(const std::vector<std::string>& words, Script& s) {
  for (const std::string& w : words) {
    const std::size_t at = w.find('@');
    std::set<int>& when = s.fail[w.substr(0, at)];
    if (at == std::string::npos) continue;
    // NAME@k: the k-th call; NAME@k+: the k-th and every later one (held as -k).
    std::string n = w.substr(at + 1);
    const bool later = !n.empty() && n.back() == '+';
    if (later) n.pop_back();
    int k = 0;
    if (!toint(n, k) || k < 1) return false;
    when.insert(later ? -k : k);
  }
  return true;
}

bool paramfailures(const std::vector<std::string>& words, Script& s) {
  for (const std::string& w : words) {
    const std::size_t at = w.find(':');
    int which = 0;
    if (!toint(w.substr(0, at), which)) return false;
    std::set<double>& values = s.failparam[which];
    if (at == std::string::npos) continue;
    double v = 0;
    if (!todouble(w.substr(at + 1), v)) return false;
    values.insert(v);
  }
  return true;
}

// Parses "key=value,value;key=value" into a script; false on an unknown key or a bad value.
bool parse(const std::string& text, Script& s) {
  for (const std::string& item : split(text, ';')) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = trim(item.substr(0, eq));
    const std::vector<std::string> words = split(item.substr(eq + 1), ',');
    bool ok = true;
    if (key == "lpstat") ok = statuses(words, s.lpstat);
    else if (key == "mipstat") ok = statuses(words, s.mipstat);
    else if (key == "lpsoln") ok = solutions(words, s.lpsoln);
    else if (key == "mipbound") ok = bounds(words, s.mipbound);
    else if (key == "fail") ok = failures(words, s);
    else if (key == "failparam") ok = paramfailures(words, s);
    else if (key == "mipsigint") s.mipsigint = words.size() == 1 && words[0] == "1";
    else ok = false;
    if (!ok) return false;
  }
  return true;
}

int next(std::deque<int>& q) {
  if (q.empty()) return -1;
  const int v = q.front();
  q.pop_front();
  return v;
}

// Parameters the back end sets, with their kind and the smallest value they take.
struct ParamInfo {
  int which;
  bool real;
  double min;
};
constexpr ParamInfo kParams[] = {
    {1001, false, 0}, {1003, false, -1}, {1014, true, 0}, {1016, true, 0},  {1029, false, -1},
    {1030, false, 0}, {1035, false, 0},  {1039, true, 0}, {1057, false, 0}, {1067, false, 0},
    {2007, true, -1e75}, {2008, true, 0}, {2009, true, 0}, {2058, false, 0},
};

int setparam(zancpxenv* env, int which, double value, bool real, const char* entry) {
  char number[64] = {};
  std::to_chars(number, number + sizeof number - 1, value);  // the shortest exact form
  logline(std::string(entry) + " " + std::to_string(which) + " " + number);
  if (env == nullptr) return kErrNoEnvironment;
  if (scriptedparamfailure(which, value)) return kErrScripted;
  for (const ParamInfo& p : kParams) {
    if (p.which != which) continue;
    if (p.real != real) return kErrBadParameter;
    if (std::isnan(value) || value < p.min) return kErrBadParameter;
    if (real) env->dblparams[which] = value;
    else env->intparams[which] = static_cast<int>(value);
    return kOk;
  }
  return kErrBadParameter;
}

}  // namespace

const char* errortext(int code) {
  switch (code) {
    case kErrNoMemory: return "Out of memory";
    case kErrNoEnvironment: return "No environment exists";
    case kErrBadArgument: return "Bad argument to library function";
    case kErrNullPointer: return "Null pointer for required data";
    case kErrNoProblem: return "No problem exists";
    case kErrBadParameter: return "Bad parameter number or value";
    case kErrNotAvailable: return "Not available for this problem or library";
    case kErrIndexRange: return "Index is outside range";
    case kErrNoSolution: return "No solution exists";
    case kErrNoFile: return "Could not open file";
    case kErrNotMip: return "Not a mixed-integer problem";
    case kErrScripted: return "Failure asked for by the test script";
    default: return nullptr;
  }
}

int intparam(const zancpxenv& env, int which, int dflt) {
  const auto at = env.intparams.find(which);
  return at == env.intparams.end() ? dflt : at->second;
}

double dblparam(const zancpxenv& env, int which, double dflt) {
  const auto at = env.dblparams.find(which);
  return at == env.dblparams.end() ? dflt : at->second;
}

void logline(const std::string& line) {
  calllog() += line;
  calllog() += '\n';
  if (std::FILE* f = logfile()) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fflush(f);
  }
}

bool scriptedfailure(const char* entry) {
  Script& s = script();
  const auto at = s.fail.find(entry);
  if (at == s.fail.end()) return false;
  const int call = ++s.calls[entry];
  bool fails = at->second.empty() || at->second.count(call) != 0;
  for (int k : at->second) fails = fails || (k < 0 && call >= -k);
  if (fails) logline(std::string("failed ") + entry);
  return fails;
}

bool scriptedparamfailure(int which, double value) {
  const Script& s = script();
  const auto at = s.failparam.find(which);
  return at != s.failparam.end() && (at->second.empty() || at->second.count(value) != 0);
}

int scriptedlpstat() { return next(script().lpstat); }
int scriptedlpsolution() { return next(script().lpsoln); }

bool scriptedmipbound(double& bound) {
  std::deque<double>& q = script().mipbound;
  if (q.empty()) return false;
  bound = q.front();
  q.pop_front();
  return true;
}
int scriptedmipstat() { return next(script().mipstat); }

int releaseenvironments() {
  const int n = static_cast<int>(liveenvironments().size());
  for (zancpxenv* env : liveenvironments()) delete env;
  liveenvironments().clear();
  return n;
}

bool scriptedmipsigint() {
  const bool on = script().mipsigint;
  script().mipsigint = false;
  return on;
}

}  // namespace cpxclp

using namespace cpxclp;

extern "C" {

// ---- Test controls ---------------------------------------------------------------------

/// Replaces the script and clears the log; 0 when the text was understood. The script is a
/// list of items "key=value,value,..." separated by ';':
///   lpstat=4,*         statuses the next LP optimizer calls report ('*': their own)
///   lpsoln=none,*      solutions they report: none, primal, dual, both or '*'
///   mipstat=113        statuses the next MIP solves report (a status of a search without a
///                      solution also drops the solution found)
///   mipbound=-3.5      best bounds the next MIP solves report
///   fail=NAME,NAME@k   the entry point fails at every call, or at its k-th call from now
///                      (NAME@k+: from the k-th on; CPXgetcallbackinfo:ITEM names one item
///                      of the callback)
///   failparam=N,N:V    setting parameter N fails, for any value or for the value V
///   mipsigint=1        the next MIP solve raises SIGINT as it starts
int zancpxclp_script(const char* text) {
  calllog().clear();
  Script s;
  if (text == nullptr || !parse(text, s)) {
    script() = Script{};
    return 1;
  }
  script() = s;
  return 0;
}

/// The calls received since the script was last set, one per line.
const char* zancpxclp_log() { return calllog().c_str(); }

// ---- Environment -----------------------------------------------------------------------

int CPXinitialize() {
  logline("CPXinitialize");
  return 0;
}

int CPXfinalize() {
  logline("CPXfinalize");
  return 0;
}

/// Opens an environment. The script comes from ZANCPLEXCLP_SCRIPT when that is set, and the
/// log is also written to the file named by ZANCPLEXCLP_LOG.
zancpxenv* CPXopenCPLEX(int* status) {
  if (const char* log = std::getenv("ZANCPLEXCLP_LOG"); log != nullptr && logfile() == nullptr)
    logfile() = std::fopen(log, "a");
  if (const char* text = std::getenv("ZANCPLEXCLP_SCRIPT")) {
    Script s;
    if (!parse(text, s)) {
      if (status != nullptr) *status = kErrBadArgument;
      return nullptr;
    }
    script() = s;
  }
  logline("CPXopenCPLEX");
  if (scriptedfailure("CPXopenCPLEX")) {
    if (status != nullptr) *status = kErrScripted;
    return nullptr;
  }
  auto* env = new (std::nothrow) zancpxenv;
  if (env != nullptr) liveenvironments().insert(env);
  if (status != nullptr) *status = env == nullptr ? kErrNoMemory : kOk;
  return env;
}

int CPXcloseCPLEX(zancpxenv** env) {
  logline("CPXcloseCPLEX");
  if (env == nullptr || *env == nullptr) return kErrNoEnvironment;
  if (scriptedfailure("CPXcloseCPLEX")) return kErrScripted;
  liveenvironments().erase(*env);
  delete *env;
  *env = nullptr;
  if (std::FILE*& f = logfile()) {
    std::fclose(f);
    f = nullptr;
  }
  return kOk;
}

/// Writes the text of the code into buffer (at least 1024 characters) and returns it; nullptr
/// for an unknown code.
const char* CPXgeterrorstring(const zancpxenv*, int code, char* buffer) {
  const char* text = errortext(code);
  if (text == nullptr || buffer == nullptr) return nullptr;
  std::snprintf(buffer, 1024, "CPLEX Error  %4d: %s.\n", code, text);
  return buffer;
}

int CPXsetintparam(zancpxenv* env, int which, int value) {
  return setparam(env, which, value, false, "CPXsetintparam");
}

int CPXsetdblparam(zancpxenv* env, int which, double value) {
  return setparam(env, which, value, true, "CPXsetdblparam");
}

/// Wall-clock seconds since an arbitrary start.
int CPXgettime(const zancpxenv* env, double* timestamp) {
  if (env == nullptr) return kErrNoEnvironment;
  if (timestamp == nullptr) return kErrNullPointer;
  if (scriptedfailure("CPXgettime")) return kErrScripted;
  using Clock = std::chrono::steady_clock;
  *timestamp = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  return kOk;
}

int CPXsetinfocallbackfunc(zancpxenv* env, zancplex::InfoCallback callback, void* handle) {
  logline("CPXsetinfocallbackfunc");
  if (env == nullptr) return kErrNoEnvironment;
  env->callback = callback;
  env->cbhandle = handle;
  return kOk;
}

}  // extern "C"

namespace {
using namespace zancplex;
static_assert(std::is_same_v<decltype(&CPXopenCPLEX), OpenCPLEXFn>);
static_assert(std::is_same_v<decltype(&CPXcloseCPLEX), CloseCPLEXFn>);
static_assert(std::is_same_v<decltype(&CPXgeterrorstring), GetErrorStringFn>);
static_assert(std::is_same_v<decltype(&CPXfinalize), FinalizeFn>);
static_assert(std::is_same_v<decltype(&CPXsetintparam), SetIntParamFn>);
static_assert(std::is_same_v<decltype(&CPXsetdblparam), SetDblParamFn>);
static_assert(std::is_same_v<decltype(&CPXgettime), GetTimeFn>);
static_assert(std::is_same_v<decltype(&CPXsetinfocallbackfunc), SetInfoCallbackFn>);
}  // namespace
