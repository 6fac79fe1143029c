// Reading the options file, checking option values and bringing the options into agreement.
#pragma once

#include <string>
#include <string_view>

/// Range check of a user option: name(1..k) names it (trailing blanks ignored); a value of lpsol
/// or nlpsol that is refused, or a value outside [minimum, maximum], is replaced in place by
/// the replacement or the default. print nonzero writes the two message lines to the screen.
/// Any other name leaves the value unchanged.
void zanoptcheck_(int k, std::string_view name, double& value, int print);

/// The solver core's reader: gives every user option and internal setting its default, then
/// applies the user options of the options file at path ("" or a missing file: defaults only)
/// with range checks and messages, converts a cutoff read from the file to minimisation form,
/// and post-processes usave, douprel, lpsol, qpsol, nlpsol and lpalg. Needs objadd.
void zanoptions_(std::string_view optionsfile);

/// By-name reader of the problem build: for one of the 213 known names (16 characters at most,
/// lowercase, trailing blanks ignored) value becomes the name's built-in default, or the number
/// of the last line of the options file at path that sets it. Any other name leaves value as
/// it is and reads nothing. Prints nothing; the caller range-checks with zanoptcheck_.
void zanoneoption_(std::string_view optionsfile, std::string_view name, double& value);
/// Reads the build's options file once: until zanoptionsfiledrop or the next load, zanoneoption_
/// takes the settings of that path from what was read here instead of reading the file again.
void zanoptionsfileload(std::string_view optionsfile);
/// Forgets what zanoptionsfileload read; zanoneoption_ reads the file at every call again.
void zanoptionsfiledrop();

/// The run's options file name without its trailing blanks ("" when there is none).
std::string_view zanoptionsfilepath();
/// The problem build's value of a setting by name: zanoneoption_ on the run's options file,
/// range-checked silently; current stands for a name the options file does not know.
double zanreadsetting(std::string_view name, double current);
/// v as an int: NaN gives 0, values beyond the int range the nearest end, others truncate.
int zantruncatedint(double v);

/// 0 for false, 1 for true.
double zanlogical2val_(bool b);
/// True exactly when x rounded to the nearest integer (halves away from zero) is 1.
bool zanval2logical_(double x);
/// Lowers the letters A-Z among the first min(n, m) characters, m the last non-blank position.
void zanlowchar_(std::string& name, int n);

/// Options of a problem without logarithm, power, monomial or bilinear terms, and switching off
/// the relaxation families whose assembly reported nothing. Reads the counts of zanspace.
void zannlpoptions_();

/// Outcome of zanoptionsadjust_.
enum class OptAdjustResult : int {
  kAdjusted = 0,  ///< the options agree; the run goes on
  kConflict = 1,  ///< numbranch exceeds numstore; the two values and "change and rerun" were
                  ///< printed. The caller ends the run without a search or result files:
                  ///< it removes the options file and exits with a nonzero status.
};

/// Consistency rules of the options for a problem of n variables, norig of them original:
/// replaces the values left to be decided, switches off what the problem or the LP solver
/// cannot use, chooses the local solver, and reports each correction on the screen.
[[nodiscard]] OptAdjustResult zanoptionsadjust_(int n, int norig);
