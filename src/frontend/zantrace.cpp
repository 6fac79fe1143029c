// Trace lines of the parser in the classic form: "<prefix>debug: " before each line and the
// classic wording of the reading, discarding and final-shift lines.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "newsolver/core/zanunits.h"

void zanyytracef(std::FILE* stream, const char* format, ...);
int zanyytracec(int c, std::FILE* stream);

namespace {

constexpr std::string_view kDepthPrefix = "%s[%d]: ";

struct Wording { std::string_view from, to; };
constexpr Wording kWordings[] = {
    {"reading token %d", "reading %d"},
    {"error recovery discarding token", "error recovery discards token"},
    {"to final state %d", "to state %d"},
};

std::string classic(std::string_view format) {
  std::string out(format);
  for (const Wording& w : kWordings) {
    std::size_t at = out.find(w.from);
    if (at != std::string::npos) out.replace(at, w.from.size(), w.to);
  }
  return out;
}

}  // namespace

void zanyytracef(std::FILE*, const char* format, ...) {
  std::string_view f(format);
  if (f.find("[<# of symbols") != std::string_view::npos) return;   // not a trace line
  va_list ap;
  va_start(ap, format);
  std::string rewritten;
  if (f.substr(0, kDepthPrefix.size()) == kDepthPrefix) {
    const char* prefix = va_arg(ap, const char*);   // "<prefix>debug"
    (void)va_arg(ap, int);                          // stack depth, not shown
    zanio::cprintf(zanio::kScreen, "%s: ", prefix);
    rewritten = classic(f.substr(kDepthPrefix.size()));
  } else {
    rewritten = classic(f);
  }
  zanio::vcprintf(zanio::kScreen, rewritten.c_str(), ap);
  va_end(ap);
}

int zanyytracec(int c, std::FILE*) {
  zanio::cprintf(zanio::kScreen, "%c", c);
  return c;
}
