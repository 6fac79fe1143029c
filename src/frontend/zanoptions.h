// Model options: the option list written to the options file, the front end's own copies of
// the options it needs itself, and the string options (file and library names).
#pragma once

#include <string>

struct zanoption {
  int kind = 0;                       ///< 1 integer, 0 real
  union { int i; double r; } value{}; ///< the value, read by kind
  char* name = nullptr;               ///< owned copy, lower case
  zanoption* next = nullptr;
};

/// The model's option list, in the order of the options block.
extern zanoption* opt_main;

// Front-end copies (process-wide), with their initial values in zanoptions.cpp.
extern int algo;          ///< -9999 until an objective is stored (100), or option "alg"
extern int maximize;
extern int nouter1;
extern int noutpervar;
extern int outgrid;
extern int cvxrel;
extern int cvxinitoa;
extern int multrel;
extern int ldenv;
extern int bilrel;
extern int miprel;
extern int presolvedo;
extern int prlevel;
extern int dolid;
extern int dobid;
extern int dopid;
extern int domid;
extern int dologid;
extern int lpsol;         ///< copies below are kept but not read by the front end
extern int noutiter;
extern int safelp;
extern int autobounds;
extern int compiis;
extern int rltrel;
extern double maxtime;    ///< CPU seconds allowed for parsing and building; < 0: no check
extern double prtimefreq;
extern double infinity;
extern int createtimefile;  ///< 0 after "times: 0": no time-file records from the front end
extern int yesres;          ///< the option "results", applied when the options file is written

// String options: buffers of stringoptionsize characters.
inline constexpr int stringoptionsize = 260;
extern char iproname[stringoptionsize];
extern char ioptfname[stringoptionsize];
extern char isumfname[stringoptionsize];
extern char iresfname[stringoptionsize];
extern char itimfname[stringoptionsize];
extern char cplexlibname[stringoptionsize];
extern char controlinfo[stringoptionsize];
extern char relaxformat[stringoptionsize];
extern char xprslibname[stringoptionsize];
extern char extnlpsolver[stringoptionsize];

/// Path of the options file this run created ("" when none): the file the solver core and
/// the by-name reader open. The string option "optname" is kept but no longer names it.
extern std::string zanoptionsfile;

/// Numeric option line: lower-cases name in place, sets a matching copy, returns the record.
zanoption* make_r_opt(char* name, double value);
/// The same with an integer value (the record is always an integer record).
zanoption* make_i_opt(char* name, int value);
/// String option line: copies the text into the option's buffer; other names are ignored.
void make_s_opt(char* name, const char* text);
/// Appends the record at the end of the list; returns the list.
zanoption* link_opt(zanoption* list, zanoption* record);
/// Makes the list the option list opt_main.
void set_options(zanoption* list);
/// 0 for the 40 real-valued option names, 1 for every other name.
int isintegeroption(const char* name);
/// Writes the defaults of the string options.
void setdefaultstringoptions();
/// Sets yesres and, when the list is not empty, writes it to a new private options file in
/// the current directory (zanoptionsfile); quiet 0 also reports where the options are: the
/// private file goes when the run ends, so a list is named by its source (the model file,
/// when given) and an empty list by the options-file name. Returns 0, or 1 after saying on
/// standard error that the file could not be created or written in full: the options did not
/// reach the solver then.
[[nodiscard]] int write_options(int quiet, const char* source = nullptr);
/// Releases every record of the list.
void free_opt(zanoption* list);
/// New lower-case copy (malloc).
char* lowercase(const char* text);
/// Lower-cases the text in place.
void lowerinplace(char* text);
/// Initial values of the copies, the string buffers and the list (freed), for a new run.
void zanresetoptions();
