// Row and objective builders, term-list operators and the problem build that the grammar
// calls; set_row declares the rows. The records they build (term lists, linear records,
// term relations, registries, expression trees) are declared in zanterm.h, zanrows.h,
// zanrelations.h, zanregistry.h and zantree.h.
#pragma once

struct term;      // term list of an expression
struct lin_con;   // linear record of a row

/// Term list of one variable; an undeclared name ends the run (error 6).
term* add_var_nlp(const char* name);
/// Term list of one constant.
term* add_const_nlp(double value);
/// a + b, a - b, a * b, a / b, a ^ b of two term lists (the operands are consumed).
term* op_plus_nlp(term* a, term* b);
term* op_minus_nlp(term* a, term* b);
term* op_mult_nlp(term* a, term* b);
term* op_div_nlp(term* a, term* b);
term* op_pow_nlp(term* a, term* b);
/// -a, exp(a), log(a) of a term list.
term* negate_list_nlp(term* a);
term* op_exp_nlp(term* a);
term* op_log_nlp(term* a);
/// Stores a parsed row with its sides; an undeclared row name ends the run (error 5).
void decipher_nlp_row(const char* name, term* list, double lower, double upper);
/// Stores the objective (sense 1 minimise, -1 maximise) and sets algo to 100.
void set_obj_nlp(term* list, int sense);
/// 1 once an objective has been stored in this run.
int zanobjectivestored();
/// Presolve status of a row's linear record (2 or more: eliminated).
int zanlinconelim(const lin_con* record);
/// Frees what the builders hold, for a new run.
void zanbuildreset();
/// 1 until the first variable of an expression is read (it prints the parse header).
extern int printheader;

/// Declares a row of a declaration section (code 0 equation, 1 relaxation-only, 2 convex);
/// the codes of the sections that name a row combine as flags.
void set_row(const char* name, int code);

/// Problem build and solve of a parsed model.
void zannlpsolver(const char* problemname, const char* optionsfile, const char* summaryfile,
                  const char* resultsfile, const char* timefile, int length);
/// Problem-matrix file of "-f" mode.
void generate_output(const char* path);
