// Public interface of the solver core that other subsystems (the front end first) may call.
#pragma once

#include <string>

#include "newsolver/core/zanheap.h"  // binary heap of the node store and the pools
#include "newsolver/core/zanmem.h"   // array growth
#include "newsolver/core/zanutil.h"  // sorts, random numbers, string helpers

// ---- Clocks and time budget -------------------------------------------------------------

/// CPU seconds used by the process (read in single precision, widened to double).
double zantime_();
/// Adds the CPU seconds of a child process that ran a solve for the program to its clock.
void zanaddchildtime_(double seconds);
/// Wall-clock seconds; the first call in the process fixes zanspace.startwctime.
double zanwctime_();
/// Stopwatch start: returns acc - zantime_().
double zanstarttime_(double acc);
/// Stopwatch stop: returns zantime_() + x for an x returned by zanstarttime_.
double zanendtime_(double x);
/// Refreshes cputime and wctime; returns maxtime minus the smaller elapsed time (<= 0: used up).
double zantimeleft_();
/// Sets maxtime to the stop sentinel -9999.
void zannotimeleft_();
/// Refreshes cputime, wctime, navitime, allsteptime; k < 0 books the unaccounted time as pretime.
void zangettimes_(int k);
/// Nine characters hhh:mm:ss for t seconds; a negative t is set to 0; from 1000 hours on
/// the text stays 999:59:59.
std::string zanconvseconds_(double& t);
/// ":" followed by n (0..59) in two digits.
std::string zantimechar_(int n);
/// Five characters "(Ik) " with k the digit count of n, "(I10)" from 1e9 on.
std::string zanfmtint_(int n);
/// 1-based position of the first blank in s, or s.size() + 1.
int zanfirstblank_(const std::string& s);

// ---- Banner and parse-phase notices -----------------------------------------------------

/// Writes the banner to unit u; trace lines to unit o when debug level d exceeds 9.
void zanwriteheader1_(int u, int d, int o);
/// Build year, month, day, then major, minor, patch.
void zanversion_(int& year, int& month, int& day, int& major, int& minor, int& patch);
/// Copies the front end's prtimefreq and prlevel into the shared state, prints the screen
/// banner when prlevel is not 0 and restarts the keep-alive stopwatch.
void zanwriteheader1parser_(double prtimefreq, int prlevel);
/// Prints the parse-phase keep-alive notice when due; t is CPU seconds since the start.
void zanparseralive_(double t);

// ---- Compact number writers -------------------------------------------------------------

/// Writes v without leading blanks, then one blank; the line stays open.
void zanwriteint_(int unit, int v);
/// Writes x with at most k decimals (cut, not rounded), exponent form from 1e10; then a blank.
/// A value that is not a number is written as NaN.
void zanwritereal_(int unit, double x, int k);

// ---- Time file --------------------------------------------------------------------------

/// Writes the one-record time file (bounds in minimisation form with the objective constant).
void zantimefileupdate_(int status, int n, int norig, int mref, int morig, double lb, double ub,
                        int itera, int nodeopt, int nodememmax);
/// First record: bounds -1e51/1e51, itera -3, nodeopt -3, nodememmax 0.
void zantimefileinit_(int n, int norig, int mref, int morig, int status);
/// Interrupt path: rewrites an existing time file with status 6 and the intermediate line.
void zansolverexit_();
/// Time-file record of a front-end stop: kind 1 time limit (status 4), 2 syntax (10), else 9.
void zanparsertimefile_(int n, double starttime, int kind, const char* problemname,
                        const char* timefile, int len1, int len2);
