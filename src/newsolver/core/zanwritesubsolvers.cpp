// Subsolver list and options echo at the head of the logs.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// Subsolver names by solver code 1..10, each 48 characters.
constexpr std::array<std::string_view, 10> solver = {
    "OSL                                             ",
    "MINOS                                           ",
    "ILOG CPLEX                                      ",
    "SNOPT                                           ",
    "XA                                              ",
    "CONOPT                                          ",
    "XPRESS-MP                                       ",
    "CLP/CBC                                         ",
    "COIN IPOPT with MUMPS and METIS                 ",
    "FILTERSD                                        ",
};
// Padded with blanks like the solver names, so the LP/MIP line has the same width whichever of the
// two it prints.
constexpr std::string_view kNone = "None                                            ";

// Codes count from 1 and the table from 0: code 2 reads index 1, MINOS. The range is not checked
// here, so a caller must first make sure that code lies in 1..10.
std::string_view solverName(int code) { return solver[static_cast<std::size_t>(code - 1)]; }

// For "XA" and its padding the last nonblank is at index 1, so 2 characters are kept. On an
// all-blank name the search returns npos, and adding 1 wraps to 0, which gives an empty view.
std::string_view trimmed(std::string_view s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// For a model not flagged by ismilp, the line is left out only when numloc and dolocal are both 0
// and nlpdolin is nonzero.
bool nlpLineWanted() {
  const ZanSpace& s = zanspace;
  return s.ismilp == 0 && (s.numloc != 0 || s.dolocal != 0 || s.nlpdolin == 0);
}

// The automatic choice: every local solver whose slot is available, in a fixed order.
void writeAvailableLocalSolvers(int unit) {
  zanio::writeno(unit, "(a)", {" For NLP: "});
  bool any = false;
  // The same five codes are the explicit cases of writeNlpLine; a local solver added to one list
  // must be added to the other.
  for (int code : {2, 4, 6, 9, 10}) {
    // The slot counts from 1, while localok is indexed from 0.
    const int slot = zans2i_(code);
    if (zanspace.localok[static_cast<std::size_t>(slot - 1)] == 0) continue;
    // The separator goes before each name except the first, so none trails the last name.
    if (any) zanio::writeno(unit, "(a)", {", "});
    zanio::writeno(unit, "(a)", {trimmed(solverName(code))});
    any = true;
  }
  // Ends the line that the writeno calls left open; after at least one name the text is empty.
  zanio::write(unit, "(a)", {any ? "" : "None"});
}

void writeNlpLine(int unit) {
  const int code = zanspace.nlpsol;
  switch (code) {
    case 2: case 4: case 6: case 9: case 10:
      zanio::write(unit, "(a, a)", {" For NLP: ", solverName(code)});
      return;
    case -1:
      writeAvailableLocalSolvers(unit);
      return;
    // Any other code prints no NLP line at all, not even "None".
    default:
      return;
  }
}

// Gives 16 characters: "maxtime" gets 8 blanks and then "=". From column 8 the label ends in
// column 23, clear of the value at column 25. A name longer than 15 characters would be cut.
std::string optionLabel(std::string_view name) {
  std::string label(name);
  label.resize(15, ' ');
  return label + "=";
}

}  // namespace

void zanwritesolvers_(int unit) {
  const ZanSpace& s = zanspace;
  zanio::writeno(unit, "(a)", {" This ZANTRO run may utilize"});
  zanio::write(unit, "(a)", {" the following subsolver(s)"});
  // The upper limit of 8 keeps codes 9 and 10, which appear only among the NLP choices, off this
  // line, and the range check makes the lookup in solverName valid.
  const bool lp = (s.prelpdo == 1 || s.nlpdolin == 1) && s.lpsol >= 1 && s.lpsol <= 8;
  zanio::write(unit, "(a, a)", {" For LP/MIP: ", lp ? solverName(s.lpsol) : kNone});
  if (nlpLineWanted()) writeNlpLine(unit);
  zanio::write(unit, "(75('='))");
}

void zanwriteoptions_(int unit) {
  const ZanSpace& s = zanspace;
  // The array order is the print order.
  const std::pair<std::string_view, zanio::Item> options[] = {
      {"maxtime", s.maxtime},         {"maxiter", s.maxiter},
      {"numsol", s.numsol},           {"firstfeas", s.firstfeas},
      {"cutoff", s.cutoff},           {"epsa", s.epsa},
      {"epsr", s.epsr},               {"deltaterm", s.deltaterm},
      {"deltaa", s.deltaa},           {"deltar", s.deltar},
      {"deltat", s.deltat},           {"boxtol", s.boxtol},
      {"isoltol", s.isoltol},         {"absconfeastol", s.absconfeastol},
      {"relconfeastol", s.relconfeastol}, {"absintfeastol", s.absintfeastol},
      {"relintfeastol", s.relintfeastol}, {"results", s.results},
      {"summary", s.summary},         {"times", s.times},
      {"prtimefreq", s.prtimefreq},   {"prfreq", s.prfreq},
      {"prlevel", s.prlevel},         {"numprint", s.numprint},
      {"numprintdual", s.numprintdual}, {"bpint", s.bpint},
      {"fraint", s.fraint},           {"minint", s.minint},
      {"lpsol", s.lpsol},             {"nlpsol", s.nlpsol},
      {"allowminos", s.allowminos},   {"allowsnopt", s.allowsnopt},
      {"allowexternal", s.allowexternal}, {"allowipopt", s.allowipopt},
      {"allowfiltersd", s.allowfiltersd}, {"dolocal", s.dolocal},
      {"numloc", s.numloc},           {"locres", s.locres},
      {"pdo", s.pdo},                 {"brvarstra", s.brvarstra},
      {"brptstra", s.brptstra},       {"nodesel", s.nodesel},
      {"compiis", s.compiis},         {"iisint", s.iisint},
      {"iisorig", s.iisorig},         {"iisorder", s.iisorder},
      {"subpara", s.subpara},
  };
  zanio::writefree(unit, {"   The options used in solving the problem are as follows:"});
  for (const auto& [name, value] : options) {
    // The edit descriptor must match the type held, so a double gets e11.4 and anything else is
    // written as an integer with i7.
    const bool real = std::holds_alternative<double>(value.value());
    zanio::write(unit, real ? "(t8, a, t25, e11.4)" : "(t8, a, t25, i7)",
                 {zanio::Item(optionLabel(name)), value});
  }
  zanio::write(unit, "(75('='))");
}
