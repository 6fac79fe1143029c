// Exit routines of the front end and the messages of the grammar and the symbol tables.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zanresults.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanunits.h"

const char* progname = "zantro";
double starttime = 0.0;
double wctime = 0.0;
std::FILE* fpin = nullptr;
zanexitfn global_zanexitcb = zanexitcb;
zansubnlpfn global_zansubnlpcb = zansubnlpcb;

void zanexitcb(int status) { std::exit(status); }
void zansubnlpcb() {}

namespace {

void write_stop_record(int timecode) {
  // Before the string options have their defaults there is no file to write to.
  if (createtimefile == 0 || itimfname[0] == '\0') return;
  zanparsertimefile_(colindex, starttime, timecode, iproname, itimfname, stringoptionsize,
                     stringoptionsize);
}

void remove_options_file() {
  zanoptionsfiledrop();
  if (zanoptionsfile.empty()) return;
  std::remove(zanoptionsfile.c_str());
  zanoptionsfile.clear();
}

struct CodeFormat { int code; const char* format; };
constexpr CodeFormat kExecFormats[] = {
    {1, "%s Possibly missing `:' in line %d\n"},
    {2, "%s Possibly missing `;' in line %d\n"},
    {3, "%s Possibly missing `,' in line %d\n"},
    {5, "%s Illegal equation in line %d\n"},
    {6, "%s Illegal variable in line %d\n"},
    {7, "%s Two consecutive operators found in line %d\n"},
    {9, "%s Logarithm of a non-positive number in line %d\n"},
    {10, "%s Division by zero in a constant expression in line %d\n"},
    {11, "%s Constant expression is not a finite number in line %d\n"},
    {12, "%s Identifier longer than 255 characters in line %d\n"},
    {13, "%s Division by zero in line %d\n"},
};

const char* exec_format(int code) {
  for (const CodeFormat& f : kExecFormats) {
    if (f.code == code) return f.format;
  }
  return nullptr;
}

// The program's stop after an exception that escaped the run. Writing the time-file record
// and the message takes memory of its own, and after a failed allocation there may be none
// left: then the message goes out as it stands, the options file is removed and the run ends
// with the same status, without the record, rather than with a second exception that would
// abort the process.
void stop_on_exception(int status, int timecode, const char* message, const char* detail) {
  try {
    const std::string text = std::string(message) + detail;
    parserexitroutine(status, timecode, text.c_str(), 0);
  } catch (const std::bad_alloc&) {
    for (const char* part : {"ZANTRO: ", message, detail, "\n"}) {
      zanio::writeraw(zanio::kStderr, part);
    }
    remove_options_file();
    zanfrontendexit(status);
  }
}

}  // namespace

void zanfrontendexit(int status) {
  zanio::flushall();
  global_zanexitcb(status);
  std::exit(status);   // an exit callback that returns cannot resume the run
}

void parserexitroutine(int status, int timecode, const char* message, int skip) {
  if (skip != 0) return;
  if (timecode != 0) write_stop_record(timecode);
  if (message != nullptr) zanio::cprintf(zanio::kStderr, "ZANTRO: %s\n", message);
  remove_options_file();
  if (status != 0) zanfrontendexit(status);
}

void parserexitintree(int timecode, const char* message) {
  zanwritebestsolution();
  if (timecode != 0) write_stop_record(timecode);
  if (message != nullptr) zanio::cprintf(zanio::kStderr, "ZANTRO: %s\n", message);
  remove_options_file();
  zannotimeleft_();
}

void parserexitmessage(int timecode, const char* message) {
  if (timecode != 0) write_stop_record(timecode);
  if (message != nullptr) zanio::cprintf(zanio::kStderr, "ZANTRO: %s\n", message);
}

void zantimfileopen() {
  if (createtimefile != 0) write_stop_record(0);
}

void yyerror(const char* message) {
  zanio::cprintf(zanio::kStderr, "%s: %s", progname, message);
  zanio::cprintf(zanio::kStderr, " on line %d\n", zanlineno);
}

void warning(const char* message, const char* extra) {
  zanio::cprintf(zanio::kStderr, "%s: %s", progname, message);
  if (extra != nullptr) zanio::cprintf(zanio::kStderr, " %s", extra);
  zanio::cprintf(zanio::kStderr, " on line %d\n", zanlineno);
}

void exec_error(int severity, int code) {
  const char* format = exec_format(code);
  const char* prefix = severity == 1 ? "ERROR:" : "WARNING:";
  if (format != nullptr) zanio::cprintf(zanio::kStderr, format, prefix, zanlineno);
  if (severity == 1) parserexitroutine(3, 2, "Syntax error.  Execution will stop ", 0);
}

int zanrunprogram(int argc, char** argv, zanrunfn run, zanexitfn exitcb) {
  // The unit of standard error is set up on its first use: that use is now, while there is
  // memory for it, since the stop after a failed allocation writes through it.
  zanio::writeraw(zanio::kStderr, "");
  try {
    const int status = run(argc, argv, exitcb, zansubnlpcb);
    zanio::flushall();
    if (status == 0 && zanio::writefailed()) {
      // A closed pipe or a full disk: the log or a result file is incomplete.
      zanio::cprintf(zanio::kStderr, "ZANTRO: Error writing output\n");
      return 1;
    }
    // A result file that could not be created was named on standard error when it happened.
    if (status == 0 && zanio::createfailed()) return 1;
    return status;
  } catch (const std::bad_array_new_length&) {
    // An array length that is negative or too large is a fault of the code that asked for it,
    // not a lack of memory.
    stop_on_exception(9, 3, "Internal error: invalid array length", "");
  } catch (const std::bad_alloc&) {
    stop_on_exception(1, 1, "Out of Memory", "");
  } catch (const std::exception& e) {
    stop_on_exception(9, 3, "Internal error: ", e.what());
  } catch (...) {
    stop_on_exception(9, 3, "Internal error: unknown exception", "");
  }
  return 1;
}

void* zandeletefromlist(void* head, void* node, void** nextslot, void* next) {
  *nextslot = next;
  std::free(node);
  return node == head ? next : head;
}

void init_pointers() {}
