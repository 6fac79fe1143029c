// Public interface of the model front end: the run driver, its exit routines and messages.
#pragma once

#include <cstdio>

using zanexitfn = void (*)(int);   ///< ends the run with the given status; must not return
using zansubnlpfn = void (*)();

/// The run: parses the model named on the command line and hands it to the problem build.
/// Returns 0 after a completed run and 1 after a usage error or a missing model file; every
/// other end of the run goes through the exit callback.
int zanin(int argc, char** argv, zanexitfn exitcb, zansubnlpfn subnlpcb);
/// The run of zanin's form that the program makes.
using zanrunfn = int (*)(int argc, char** argv, zanexitfn exitcb, zansubnlpfn subnlpcb);
/// The program: the run (zanin) with the exit callback and the default sub-NLP callback, and
/// its exit status. After a completed run a failed write of the log or a result file gives 1.
/// An exception that escapes the run ends it through parserexitroutine: "Out of Memory"
/// (status 1) after a failed allocation, "Internal error: ..." (status 9) for any other.
int zanrunprogram(int argc, char** argv, zanrunfn run, zanexitfn exitcb);
/// Frees and recreates all front-end state (tables, lists, options, counters, scanner and
/// parser), so that zanin can run again in the same process, also after its exit callback
/// threw out of a previous run.
void zanfrontendreset();

/// Default exit callback: ends the process with the status.
void zanexitcb(int status);
/// Default sub-NLP callback: does nothing.
void zansubnlpcb();

// Run state of the driver.
extern const char* progname;         ///< the first command-line word; prefix of parser messages
extern double starttime;             ///< CPU seconds at the start of zanin
extern double wctime;                ///< wall-clock start; after the parse, the parse's seconds
extern std::FILE* fpin;              ///< the open model file while the parse runs
extern zanexitfn global_zanexitcb;   ///< every end of the run in the front end calls it
extern zansubnlpfn global_zansubnlpcb;

/// Orderly stop: time-file record (time code not 0), "ZANTRO: %s" message, removal of the
/// options file, then the exit callback when status is not 0. skip not 0: returns at once.
void parserexitroutine(int status, int timecode, const char* message, int skip);
/// Stop request from inside an evaluation: record, message, options file, stop sentinel.
void parserexitintree(int timecode, const char* message);
/// Time-file record and message only.
void parserexitmessage(int timecode, const char* message);
/// Early time-file record (status 9), written when the EQUATIONS declaration has been read.
void zantimfileopen();
/// Ends the run with the status through the exit callback (flushes every unit first).
[[noreturn]] void zanfrontendexit(int status);

/// Parser message: "<progname>: <message> on line <n>".
void yyerror(const char* message);
void warning(const char* message, const char* extra);
/// Numbered message; severity 1 is an error, which ends the run with status 3.
void exec_error(int severity, int code);
/// List operation without a caller: stores next into the slot and frees the node.
void* zandeletefromlist(void* head, void* node, void** nextslot, void* next);
void init_pointers();
/// Base name and model path of the model name (".zan" and ".prob" rules).
void setfilnams(char* path, char* base);

/// Current line of the model file, 1 at the start.
extern int zanlineno;
