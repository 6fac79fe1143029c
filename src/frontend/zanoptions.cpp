// Option list, front-end option copies, string options and the options-file writer.
#include "frontend/zanoptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

// Keeps model options in two places at once: records for the options file, and global copies the
// front end reads itself. make_r_opt and make_i_opt lower-case a name, update a matching copy and
// return a record; link_opt chains the records, set_options publishes the chain as opt_main, and
// write_options prints it to a fresh file whose path lands in zanoptionsfile. String options
// bypass the list and go straight into fixed buffers. Since all of this is process-wide,
// zanresetoptions has to run between models, or values from one carry into the next.
zanoption* opt_main = nullptr;

// These initial values are repeated by hand in zanresetoptions, so a default changed here must
// change there too, or a second run starts differently from the first.
int algo = -9999;
int maximize = 0;
int nouter1 = 4;
int noutpervar = 4;
int outgrid = 20;
int cvxrel = 4;
int cvxinitoa = 1;
int multrel = 1;
int ldenv = 4;
int bilrel = 4;
int miprel = 4;
int presolvedo = 0;
int prlevel = 1;
int dolid = 2;
int dobid = 1;
int dopid = 1;
int domid = 1;
int dologid = 1;
int lpsol = 3;
int noutiter = 4;
int safelp = 1;
int autobounds = 1;
int compiis = 0;
int rltrel = 0;
double maxtime = 1200.0;
double prtimefreq = 30.0;
double infinity = 1e51;
int createtimefile = 1;
int yesres = 1;

char iproname[stringoptionsize];
char ioptfname[stringoptionsize];
char isumfname[stringoptionsize];
char iresfname[stringoptionsize];
char itimfname[stringoptionsize];
char cplexlibname[stringoptionsize];
char controlinfo[stringoptionsize];
char relaxformat[stringoptionsize];
char xprslibname[stringoptionsize];
char extnlpsolver[stringoptionsize];

std::string zanoptionsfile;

namespace {

// Names in this and the following tables must be lower case: lookups compare exactly, after the
// caller has lower-cased the option name.
struct IntCopy { std::string_view name; int* copy; };
const IntCopy kIntCopies[] = {
    {"alg", &algo},           {"maximize", &maximize},     {"nouter1", &nouter1},
    {"noutpervar", &noutpervar}, {"outgrid", &outgrid},     {"cvxrel", &cvxrel},
    {"cvxinitoa", &cvxinitoa}, {"multrel", &multrel},      {"ldenv", &ldenv},
    {"bilrel", &bilrel},      {"miprel", &miprel},         {"presolvedo", &presolvedo},
    {"prlevel", &prlevel},    {"dolid", &dolid},           {"dobid", &dobid},
    {"dopid", &dopid},        {"domid", &domid},           {"dologid", &dologid},
    {"lpsol", &lpsol},        {"noutiter", &noutiter},     {"safelp", &safelp},
    {"autobounds", &autobounds}, {"compiis", &compiis},    {"rltrel", &rltrel},
};

struct RealCopy { std::string_view name; double* copy; };
const RealCopy kRealCopies[] = {
    {"maxtime", &maxtime}, {"prtimefreq", &prtimefreq}, {"infinity", &infinity}};

// Membership here decides the record kind in make_r_opt; a name missing from this table is rounded
// to an integer, so a new real option must be added.
constexpr std::string_view kRealOptions[] = {
    "basfra", "isoltol", "contol", "boxtol", "convexratio", "bpint", "fraint", "minint",
    "epsa", "epsr", "habstol", "hreltol", "prtimefreq", "blksize", "absconfeastol",
    "relconfeastol", "absintfeastol", "relintfeastol", "inttol", "maxtime", "maxpretime",
    "postabstol", "postreltol", "profra", "realopt1", "realopt2", "realopt3", "realopt4",
    "realopt5", "deltat", "deltaa", "deltar", "mipabsgap", "miprelgap", "prowinratio",
    "redabstol", "redreltol", "zero", "infinity", "cutoff"};

struct StringOption { std::string_view name; char* buffer; const char* fallback; };
const StringOption kStringOptions[] = {
    {"proname", iproname, "problem"},          {"optname", ioptfname, "options"},
    {"sumname", isumfname, "sum.lst"},         {"resname", iresfname, "res.lst"},
    {"timname", itimfname, "tim.lst"},         {"cplexlibname", cplexlibname, "libcplex.dylib"},
    {"gamscntr", controlinfo, "No Control File\n"}, {"relaxformat", relaxformat, "lp"},
    {"xprslibname", xprslibname, "libxprs.dylib"}, {"extnlpsolver", extnlpsolver, ""},
};

// Prefix of the private options file; the run adds a unique suffix.
constexpr char kOptionsFileTemplate[] = "zantro-options-XXXXXX";

// A model value far outside the int range saturates instead of overflowing the conversion.
int to_int_saturated(double v) {
  // NaN has to be caught first: it fails both range comparisons and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

void set_copies(const char* name, double v, int as_int) {
  for (const IntCopy& c : kIntCopies) {
    if (c.name == name) *c.copy = as_int;
  }
  if (std::string_view(name) == "times") {
    // Only zero has an effect: a nonzero "times" leaves createtimefile as it was, so a later line
    // cannot switch it back on.
    if (v == 0.0) createtimefile = 0;
    return;
  }
  for (const RealCopy& c : kRealCopies) {
    if (c.name == name) *c.copy = v;
  }
}

// Every record made in this run, also those of a block the parse abandoned.
std::vector<zanoption*> g_records;

// Registers the record before it joins any list, so zanresetoptions can release it even if
// link_opt is never called. The name is duplicated, so the caller keeps its own buffer.
zanoption* new_record(const char* name) {
  auto* o = new zanoption;
  g_records.push_back(o);
  o->name = strdup(name);
  if (o->name == nullptr) o->name = static_cast<char*>(remalloc(1, "option name"));
  return o;
}

// Cached end of the list being built, so that appending stays one step per line.
zanoption* g_tail_list = nullptr;
// May point at a record that already has successors; link_opt walks on from here to the real end.
zanoption* g_tail = nullptr;

}  // namespace

void lowerinplace(char* text) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF, which plain char can give for non-ASCII bytes.
  for (char* p = text; *p != '\0'; ++p) {
    *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
}

char* lowercase(const char* text) {
  char* copy = strdup(text);
  if (copy != nullptr) lowerinplace(copy);
  return copy;
}

int isintegeroption(const char* name) {
  for (std::string_view r : kRealOptions) {
    if (r == name) return 0;
  }
  return 1;
}

zanoption* make_r_opt(char* name, double value) {
  lowerinplace(name);
  // The integer copy is truncated toward zero while the record below is rounded: 2.7 stores 2 in
  // the copy and 3 in the record.
  set_copies(name, value, to_int_saturated(value));
  zanoption* o = new_record(name);
  if (isintegeroption(name) != 0) {
    o->kind = 1;
    // Rounds halves upward: 2.5 gives floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2.
    o->value.i = to_int_saturated(std::floor(value + 0.5));
  } else {
    o->kind = 0;
    o->value.r = value;
  }
  return o;
}

zanoption* make_i_opt(char* name, int value) {
  lowerinplace(name);
  set_copies(name, value, value);
  zanoption* o = new_record(name);
  o->kind = 1;
  o->value.i = value;
  return o;
}

void make_s_opt(char* name, const char* text) {
  lowerinplace(name);
  for (const StringOption& s : kStringOptions) {
    // Text longer than 259 characters is cut so that the terminator fits.
    if (s.name == name) std::snprintf(s.buffer, stringoptionsize, "%s", text);
  }
}

zanoption* link_opt(zanoption* list, zanoption* record) {
  if (record == nullptr) return list;
  if (list == nullptr) {
    g_tail_list = record;
    g_tail = record;
    return record;
  }
  // The cached tail is used only if it belongs to this list; otherwise the walk starts at the
  // head, which is slower but gives the same result.
  zanoption* last = (g_tail_list == list && g_tail != nullptr) ? g_tail : list;
  while (last->next != nullptr) last = last->next;
  last->next = record;
  g_tail_list = list;
  g_tail = record;
  return list;
}

// The previous list is not freed here; its records stay in g_records until free_opt or
// zanresetoptions releases them.
void set_options(zanoption* list) { opt_main = list; }

void setdefaultstringoptions() {
  for (const StringOption& s : kStringOptions) {
    std::snprintf(s.buffer, stringoptionsize, "%s", s.fallback);
  }
}

namespace {

void options_file_error(const char* what, const char* path, int error) {
  zanio::cprintf(zanio::kStderr, "ZANTRO: Cannot %s options file %s: %s\n", what, path,
                 std::strerror(error));
}

// Creates the private options file: a new name, created exclusively, mode 0600.
std::FILE* create_private_file() {
  char path[sizeof(kOptionsFileTemplate)];
  // mkstemp overwrites the X characters in place, so it needs a writable copy of the template.
  std::memcpy(path, kOptionsFileTemplate, sizeof(kOptionsFileTemplate));
  int fd = mkstemp(path);
  if (fd < 0) {
    options_file_error("create", kOptionsFileTemplate, errno);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    options_file_error("create", path, errno);
    close(fd);
    unlink(path);
    return nullptr;
  }
  // Set only once the stream exists, so a failed creation leaves the earlier path unchanged.
  zanoptionsfile = path;
  return f;
}

// A real option value in the shortest "%g" form that reads back as the same double: the plain
// "%g" keeps only six digits, which would move a cutoff or a tolerance the model gave.
void write_real_option(std::FILE* f, const char* name, double v) {
  char text[40];
  for (int digits : {6, 15, 17}) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    // 1234567.5 prints as 1.23457e+06 with 6 digits, which reads back differently, then as
    // 1234567.5 with 15, which matches. 17 digits suffice for every double. NaN never equals
    // itself, so it needs its own exit.
    if (std::strtod(text, nullptr) == v || std::isnan(v)) break;
  }
  std::fprintf(f, "%s         %s\n", name, text);
}

}  // namespace

int write_options(int quiet, const char* source) {
  yesres = 1;
  int failed = 0;
  if (opt_main != nullptr) {
    std::FILE* f = create_private_file();
    failed = f == nullptr ? 1 : 0;
    // Cleared so that a nonzero errno after the loop does not come from something earlier; EIO
    // stands in when nothing set it.
    errno = 0;
    for (zanoption* o = opt_main; o != nullptr; o = o->next) {
      // Reading the integer member is valid because "results" is not among the real names, so both
      // make functions give it an integer record. The last such record wins.
      if (std::string_view(o->name) == "results") yesres = o->value.i;
      // The loop goes on without a file so that yesres is still picked up when creation failed.
      if (f == nullptr) continue;
      if (o->kind == 1) {
        std::fprintf(f, "%s         %d\n", o->name, o->value.i);
      } else {
        write_real_option(f, o->name, o->value.r);
      }
    }
    if (f != nullptr) {
      // A full disk loses the tail of the file: the options then did not reach the solver.
      const bool lost = std::ferror(f) != 0;
      // Closing flushes the buffered text, so a write error may show up only here; ferror must be
      // read before, while the stream still exists.
      const bool closed = std::fclose(f) == 0;
      if (lost || !closed) {
        options_file_error("write", zanoptionsfile.c_str(), errno != 0 ? errno : EIO);
        failed = 1;
      }
    }
  }
  if (quiet == 0) {
    // The private file is removed at the end of the run: never name it.
    const bool listed = opt_main != nullptr && source != nullptr;
    zanio::cprintf(zanio::kScreen, "\n Options in file %s ", listed ? source : ioptfname);
  }
  return failed;
}

void free_opt(zanoption* list) {
  // The cache must go with its list, or a later link_opt could append to freed memory.
  if (list != nullptr && list == g_tail_list) {
    g_tail_list = nullptr;
    g_tail = nullptr;
  }
  while (list != nullptr) {
    zanoption* next = list->next;
    // Taking the record out of the registry keeps zanresetoptions from freeing it a second time.
    std::erase(g_records, list);
    std::free(list->name);
    delete list;
    list = next;
  }
}

void zanresetoptions() {
  // Walks the registry rather than opt_main, which reaches linked and unlinked records alike, each
  // once.
  for (zanoption* o : g_records) {
    std::free(o->name);
    delete o;
  }
  g_records.clear();
  opt_main = nullptr;
  g_tail_list = nullptr;
  g_tail = nullptr;
  algo = -9999; maximize = 0; nouter1 = 4; noutpervar = 4; outgrid = 20;
  cvxrel = 4; cvxinitoa = 1; multrel = 1; ldenv = 4; bilrel = 4; miprel = 4;
  presolvedo = 0; prlevel = 1; dolid = 2; dobid = 1; dopid = 1; domid = 1; dologid = 1;
  lpsol = 3; noutiter = 4; safelp = 1; autobounds = 1; compiis = 0; rltrel = 0;
  maxtime = 1200.0; prtimefreq = 30.0; infinity = 1e51;
  createtimefile = 1;
  yesres = 1;
  // Buffers become empty rather than getting their fallback texts; setdefaultstringoptions writes
  // those.
  for (const StringOption& s : kStringOptions) s.buffer[0] = '\0';
  if (!zanoptionsfile.empty()) std::remove(zanoptionsfile.c_str());   // left by a stopped run
  zanoptionsfile.clear();
}
