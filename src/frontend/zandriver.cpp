// Run driver: command line, model file, parse, options file and hand-over to the build.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/zanbuild.h"
#include "frontend/zanfrontend.h"
#include "frontend/zanmatrixfile.h"
#include "frontend/zanoptions.h"
#include "frontend/zanparse.h"
#include "frontend/zanpresolve.h"
#include "frontend/zanresults.h"
#include "frontend/zansignal.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr std::size_t kNameBuffer = kMaxModelName + 8;   // room for ".zan" or ".prob"

int usage() {
  zanio::cprintf(zanio::kScreen, " Usage : %s [-f] input(.zan)", progname);
  zanio::cprintf(zanio::kScreen, "\n Usage Contd. : The -f option prints the files\n");
  return 1;
}

// Opens the model for the parse; 1 after saying what is wrong with the path.
int open_model(const char* path) {
  // An open that blocks (a named pipe without a writer) returns when a signal arrives: an
  // interrupt then ends the run as it does everywhere else; any other signal is not an error.
  for (;;) {
    fpin = std::fopen(path, "r");
    if (fpin != nullptr || errno != EINTR) break;
    zaninterruptpoll();
  }
  if (fpin == nullptr) {
    // A name that names no file keeps its line; a file that exists but cannot be read says
    // why.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) {
      zanio::cprintf(zanio::kScreen, "File not found : %s\n", path);
    } else {
      zanio::cprintf(zanio::kStderr, "ZANTRO: Cannot read the model file %s: %s\n", path,
                     std::strerror(errno));
    }
    return 1;
  }
  // A directory opens, but its first read fails inside the scanner.
  struct stat st {};
  if (fstat(fileno(fpin), &st) == 0 && S_ISDIR(st.st_mode)) {
    zanio::cprintf(zanio::kStderr, "ZANTRO: The model file %s is a directory\n", path);
    std::fclose(fpin);
    fpin = nullptr;
    return 1;
  }
  return 0;
}

void finish_parse() {
  std::fclose(fpin);
  fpin = nullptr;
  yyin = nullptr;
  double used = zantime_() - starttime;
  wctime = zanwctime_() - wctime;
  zanparseralive_(used);
}

}  // namespace

void setfilnams(char* path, char* base) {
  std::size_t n = std::strlen(path);
  std::memcpy(base, path, n + 1);
  if (std::strstr(path, ".zan") != nullptr) {
    base[n - 4] = '\0';
  } else {
    std::FILE* f = std::fopen(path, "r");
    if (f != nullptr) {
      std::fclose(f);
    } else {
      std::strcat(path, ".zan");
    }
  }
  std::strcat(base, ".prob");
}

int zanin(int argc, char** argv, zanexitfn exitcb, zansubnlpfn subnlpcb) {
  zansetsignalhandler();
  // A result file that another live run writes ends this run before it writes to it, as a
  // file error; no time record is written, since that file may be the other run's.
  zanio::setresultheldexit([](const char* message) { parserexitroutine(1, 0, message, 0); });
  starttime = zantime_();
  wctime = zanwctime_();
  global_zanexitcb = exitcb != nullptr ? exitcb : zanexitcb;
  global_zansubnlpcb = subnlpcb != nullptr ? subnlpcb : zansubnlpcb;
  progname = argc > 0 && argv[0] != nullptr ? argv[0] : "zantro";

  int fmode = 0;
  const char* model = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "-f") == 0) {
    fmode = 1;
    model = argv[2];
  } else if (argc == 2) {
    model = argv[1];
  } else {
    return usage();
  }
  if (std::strlen(model) > kMaxModelName) {
    parserexitroutine(1, 2, "Input filename too long", 0);
  }
  char path[kNameBuffer];
  char base[kNameBuffer];
  std::snprintf(path, sizeof path, "%s", model);
  setfilnams(path, base);

  if (open_model(path) != 0) return 1;
  init_pointers();
  setdefaultstringoptions();
  createhashvlist();

  yyin = fpin;
  yyrestart(fpin);
  zanlineno = 1;
  const int parsed = yyparse();
  finish_parse();

  // Only a model accepted to its end is solved: a syntax error after the objective (a second
  // objective, a broken starting-point block) ends the run like any other.
  if (parsed == 0 && algo == 100 && zanobjectivestored() != 0) {
    // Without its options file the solver would run on defaults: a maximisation would be
    // solved as a minimisation.
    if (write_options(1) != 0) parserexitroutine(1, 3, nullptr, 0);
    zannlpsolver(iproname, zanoptionsfile.c_str(), isumfname, iresfname, itimfname,
                 stringoptionsize);
    parserexitroutine(0, 0, nullptr, 0);
    return 0;
  }
  // No objective (also after "alg: 100;" alone) or a parse that stopped: nothing to build.
  // No solve follows: a failure is only reported.
  (void)write_options(fmode != 0 ? 0 : 1, path);
  if (fmode != 0 && algo == -9999) generate_output(base);
  parserexitroutine(3, 2, "Syntax error", 0);
  return 3;
}

void zanfrontendreset() {
  if (fpin != nullptr) {
    std::fclose(fpin);
    fpin = nullptr;
  }
  yylex_destroy();
  yyin = nullptr;
  zanlineno = 1;
  zanparserreset();
  zanbuildreset();
  zanfreesymtab();
  zanresetoptions();
  zanresultsreset();
  zanpresolvereset();
  zanmatrixfilereset();
  zanio::releaseresults();
  starttime = 0.0;
  wctime = 0.0;
  progname = "zantro";
  global_zanexitcb = zanexitcb;
  global_zansubnlpcb = zansubnlpcb;
}
