#include "newsolver/core/zanunits.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace zanio {
namespace {

// Set once any write or flush of a unit fails (a full disk, a closed pipe): the run's output
// is then incomplete, which the program's exit status must tell.
bool& writeFailed() {
  static bool failed = false;
  return failed;
}

// Result files that could not be created, each reported once.
std::set<std::string>& createFailures() {
  static auto* names = new std::set<std::string>;
  return *names;
}

}  // namespace

namespace {

struct Unit {
  std::FILE* f = nullptr;
  bool owned = false;        // a file this layer opened (units 0 and 6 are not)
  bool written = false;      // written since it was opened: the file ends where writing ended
  bool lastRead = false;     // the last operation was a read (a write must reposition first)
  std::string record;        // record being read
  std::size_t rpos = 0;
  bool hasRecord = false;
  bool capturing = false;
  std::string captured;
};

std::map<int, Unit>& table() {
  // Never destroyed: exit handlers may still write or flush after static destruction began.
  static auto* units = new std::map<int, Unit>;
  return *units;
}

Unit* find(int unit) {
  auto& t = table();
  auto it = t.find(unit);
  if (it != t.end()) return &it->second;
  if (unit == kStderr || unit == kScreen) {
    Unit& u = t[unit];
    u.f = unit == kStderr ? stderr : stdout;
    return &u;
  }
  return nullptr;
}

std::string trimmedName(std::string_view name) {
  std::size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

bool nextRecord(Unit& u) {  // reads the next line into u.record; false at end of file
  if (!u.f) return false;
  u.record.clear();
  u.rpos = 0;
  int c = std::fgetc(u.f);
  if (c == EOF) {
    u.hasRecord = false;
    return false;
  }
  while (c != EOF && c != '\n') {
    u.record += static_cast<char>(c);
    c = std::fgetc(u.f);
  }
  u.hasRecord = true;
  u.lastRead = true;
  return true;
}

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }

// Next value of a free-form read; false at end of file. A '/' ends the read (token empty).
bool nextToken(Unit& u, std::string& token) {
  while (true) {
    if (!u.hasRecord && !nextRecord(u)) return false;
    while (u.rpos < u.record.size() && isSeparator(u.record[u.rpos])) ++u.rpos;
    if (u.rpos < u.record.size()) break;
    u.hasRecord = false;
  }
  token.clear();
  if (u.record[u.rpos] == '/') return true;
  while (u.rpos < u.record.size() && !isSeparator(u.record[u.rpos]) && u.record[u.rpos] != '/')
    token += u.record[u.rpos++];
  return true;
}

bool parseInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || x < -2147483648LL || x > 2147483647LL) return false;
  v = static_cast<int>(x);
  return true;
}

// Accepts the forms the formatter writes: 1.5, -.1E+52, 0.1D+05 and 0.1-119 (3-digit exponent).
bool parseReal(std::string s, double& v) {
  if (s.empty()) return false;
  bool letter = false;
  for (char& c : s) {
    if (c == 'd' || c == 'D') c = 'e';
    if (c == 'e' || c == 'E') letter = true;
  }
  if (!letter) {
    for (std::size_t i = 1; i < s.size(); ++i) {
      if ((s[i] == '+' || s[i] == '-') && (std::isdigit(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '.')) {
        s.insert(i, 1, 'e');
        break;
      }
    }
  }
  char* end = nullptr;
  double x = std::strtod(s.c_str(), &end);
  if (*end != '\0') return false;
  v = x;
  return true;
}

void writeText(Unit& u, std::string_view text) {
  if (u.capturing) {
    u.captured += text;
    return;
  }
  if (!u.f) return;
  if (u.lastRead) {
    std::fseek(u.f, 0, SEEK_CUR);
    u.lastRead = false;
    u.hasRecord = false;
  }
  if (std::fwrite(text.data(), 1, text.size(), u.f) != text.size() && u.f != stderr)
    writeFailed() = true;
  if (u.owned) u.written = true;
}

}  // namespace

int open(int unit, std::string_view name, OpenStatus status) {
  if (unit == kStderr || unit == kScreen) return 1;
  close(unit);
  std::string file = trimmedName(name);
  if (file.empty()) return 1;
  std::FILE* f = std::fopen(file.c_str(), status == OpenStatus::kOld ? "r+" : "w+");
  if (!f) return 1;
  Unit& u = table()[unit];
  u = Unit{};
  u.f = f;
  u.owned = true;
  return 0;
}

// ---- The run's hold on its result files ----------------------------------------------
// Two runs in one directory name the same files by
// default; the second would truncate the first one's summary, results and time files while
// that run still writes them, and both would end as if their results were kept. A run
// therefore holds each result file it writes with an flock lock on a descriptor of its own,
// open for the rest of the process: the kernel releases it when the process ends, however it
// ends, so a killed run leaves no lock behind. A file held by another live process is not
// opened, and the run is told so before it writes anything to it.
namespace {

struct Held {
  dev_t dev;
  ino_t ino;
  int fd;
};

// Never destroyed: the descriptors stay open until the process ends.
std::vector<Held>& held() {
  static auto* files = new std::vector<Held>;
  return *files;
}

void (*heldexit)(const char*) = nullptr;

const Held* findheld(const struct stat& st) {
  for (const Held& h : held())
    if (h.dev == st.st_dev && h.ino == st.st_ino) return &h;
  return nullptr;
}

}  // namespace

int claimresult(std::string_view name) {
  const std::string file = trimmedName(name);
  if (file.empty()) return -1;
  struct stat st {};
  // A file this process holds already is found by its identity, whatever the spelling of its
  // name: a second descriptor of the same process would be refused by the first one's lock.
  if (::stat(file.c_str(), &st) == 0 && findheld(st) != nullptr) return 0;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || findheld(st) != nullptr) {
    ::close(fd);
    return 0;
  }
  // Only a regular file holds results another run could overwrite; a device such as
  // /dev/null or /dev/full may be named by any number of runs at once. A file system without
  // such locks cannot tell, and the run goes on as the file's writer.
  if (S_ISREG(st.st_mode)) {
    int rc = 0;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      return 1;
    }
  }
  held().push_back({st.st_dev, st.st_ino, fd});
  return 0;
}

bool ownsresult(std::string_view name) {
  const std::string file = trimmedName(name);
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && findheld(st) != nullptr;
}

void setresultheldexit(void (*exit)(const char* message)) { heldexit = exit; }

void releaseresults() {
  for (const Held& h : held()) ::close(h.fd);   // closing the descriptor drops its lock
  held().clear();
  createFailures().clear();
}

int holdresult(std::string_view name) {
  const std::string file = trimmedName(name);
  if (file.empty() || claimresult(file) != 1) return 0;
  const std::string message = "Another run of ZANTRO is writing the file " + file +
                              "; give this run other file names with the options sumname, "
                              "resname and timname";
  if (heldexit != nullptr) heldexit(message.c_str());
  cprintf(kStderr, "ZANTRO: %s\n", message.c_str());
  return 1;
}

int openresult(int unit, std::string_view name) {
  const std::string file = trimmedName(name);
  if (holdresult(file) != 0) return 1;
  errno = 0;
  if (open(unit, name, OpenStatus::kUnknown) == 0) return 0;
  const int error = errno;
  // An empty name asks for no file (the unit layer refuses it before any system call).
  if (!file.empty() && createFailures().insert(file).second)
    cprintf(kStderr, "ZANTRO: Cannot create file %s: %s\n", file.c_str(), std::strerror(error));
  return 1;
}

bool createfailed() { return !createFailures().empty(); }

void close(int unit) {
  auto& t = table();
  auto it = t.find(unit);
  if (it == t.end() || !it->second.owned) return;
  Unit& u = it->second;
  if (u.f) {
    if (u.written) {
      if (std::fflush(u.f) != 0) writeFailed() = true;
      long end = std::ftell(u.f);
      if (end >= 0 && ::ftruncate(::fileno(u.f), static_cast<off_t>(end)) != 0) {
        // the file keeps its old tail; nothing more can be done here
      }
    }
    std::fclose(u.f);
  }
  t.erase(it);
}

void rewind(int unit) {
  Unit* u = find(unit);
  if (!u || !u->owned || !u->f) return;
  std::fseek(u->f, 0, SEEK_SET);
  u->lastRead = false;
  u->hasRecord = false;
  u->record.clear();
  u->rpos = 0;
}

void flush(int unit) {
  Unit* u = find(unit);
  if (u && u->f && std::fflush(u->f) != 0) writeFailed() = true;
}

bool isopen(int unit) {
  Unit* u = find(unit);
  return u && u->f;
}

void flushall() {
  for (auto& [number, u] : table())
    if (u.f && u.f != stderr && (std::fflush(u.f) != 0 || std::ferror(u.f) != 0))
      writeFailed() = true;
  // A direct flush elsewhere may have met the error first: the stream keeps its error mark.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) writeFailed() = true;
  std::fflush(stderr);
}

bool writefailed() { return writeFailed(); }

void writeraw(int unit, std::string_view text) {
  if (Unit* u = find(unit)) writeText(*u, text);
}

void write(int unit, std::string_view format, Items items) {
  writeraw(unit, zanformat(format, items, true));
}

void writeno(int unit, std::string_view format, Items items) {
  writeraw(unit, zanformat(format, items, false));
}

void writefree(int unit, Items items) { writeraw(unit, zanfreeform(items)); }

void vcprintf(int unit, const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return;
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, ap);
  writeraw(unit, std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

void cprintf(int unit, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vcprintf(unit, fmt, ap);
  va_end(ap);
}

int readchars(int unit, int w, int skip, std::string& text) {
  Unit* u = find(unit);
  if (!u || !u->owned) return 1;
  if (!u->hasRecord && !nextRecord(*u)) return 1;
  std::size_t width = static_cast<std::size_t>(w > 0 ? w : 0);
  std::string got = u->rpos < u->record.size() ? u->record.substr(u->rpos, width) : std::string();
  got.append(width - got.size(), ' ');
  text = got;
  u->rpos += width + static_cast<std::size_t>(skip > 0 ? skip : 0);
  return 0;
}

int readfree(int unit, std::span<const FreeTarget> targets) {
  Unit* u = find(unit);
  if (!u || !u->owned) return 1;
  std::vector<std::variant<int, double>> values;
  std::string token;
  for (const FreeTarget& t : targets) {
    if (!nextToken(*u, token)) return 1;
    if (token.empty()) break;  // '/': the remaining targets keep their values
    if (std::holds_alternative<int*>(t)) {
      int v = 0;
      if (!parseInt(token, v)) return 1;
      values.emplace_back(v);
    } else {
      double v = 0;
      if (!parseReal(token, v)) return 1;
      values.emplace_back(v);
    }
  }
  u->hasRecord = false;  // the rest of the record is skipped
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (auto p = std::get_if<int*>(&targets[i])) **p = std::get<int>(values[i]);
    else *std::get<double*>(targets[i]) = std::get<double>(values[i]);
  }
  return 0;
}

void startcapture(int unit) {
  Unit* u = find(unit);
  if (!u) u = &table()[unit];
  u->capturing = true;
  u->captured.clear();
}

std::string endcapture(int unit) {
  Unit* u = find(unit);
  if (!u) return {};
  std::string out = std::move(u->captured);
  u->captured.clear();
  u->capturing = false;
  if (!u->f && !u->owned && unit != kStderr && unit != kScreen) table().erase(unit);
  return out;
}

}  // namespace zanio
