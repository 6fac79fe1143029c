%{
// Grammar of the model language. The actions fill the option list, the column and row
// tables, and hand rows and the objective to the builders.
#include <cmath>
#include <cstdlib>

#include "frontend/zanbuild.h"
#include "frontend/zanconstants.h"
#include "frontend/zanfrontend.h"
#include "frontend/zangrammar_types.h"
#include "frontend/zanoptions.h"
#include "frontend/zanparse.h"
#include "frontend/zansymtab.h"
#include "frontend/zantrace.h"

// Parser stack: 500 entries at first, doubled when full, at most 3000. It stays allocated
// for the next parse of the process (a stack of this size costs a fresh mapping every time).
#define YYINITSTACKSIZE 500
#define YYMAXDEPTH 3000
#define YYDEBUG 1

namespace {

vlist* g_pending_declist = nullptr;   // the declarator list being built, freed on reset
int g_bound_side = 0;                 // -1 lower bounds, 1 upper bounds, 2 priorities

vlist* extend_declist(vlist* list, const char* name) {
  g_pending_declist = createdeclist(list, name);
  return g_pending_declist;
}

void mark_declist(int kind, vlist* list) {
  void (*mark)(zancolumn*) = kind == 1 ? makebin : kind == 2 ? makeint
                             : kind == 3 ? makepos : nullptr;
  if (mark != nullptr) {
    int n = vlnum(list);
    for (int i = 0; i < n; ++i) mark(static_cast<zancolumn*>(*vlindex(list, i)));
  }
  zanfreedeclist(list);
  g_pending_declist = nullptr;
}

void bound_line(const char* name, double value) {
  if (g_bound_side == 2) {
    set_col_pr(name, value);
  } else {
    set_col_bnd(g_bound_side, name, value);
  }
}

// Constant arithmetic: a result that is not a finite number stops the run.
ZanConstValue checked(double v) {
  if (!std::isfinite(v)) exec_error(1, 11);
  return ZanConstValue{v, 0};
}

ZanConstValue const_div(double a, double b) {
  if (b == 0) exec_error(1, 10);
  return checked(a / b);
}

ZanConstValue const_log(double v) {
  if (!(v > 0)) exec_error(1, 9);
  return checked(std::log(v));
}

// A leading sign whose operand itself starts with a sign: two operators in a row.
void no_double_sign(int operand_is_unary) {
  if (operand_is_unary != 0) exec_error(1, 7);
}

ZanExprValue expr(term* list) { return ZanExprValue{list, 0}; }

void store_row(const char* name, term* list, int relation, double k) {
  double lower = relation == 2 ? k : relation == 0 ? k : -kNoBound;
  double upper = relation == 1 ? k : relation == 0 ? k : kNoBound;
  decipher_nlp_row(name, list, lower, upper);
}

}  // namespace

void zanparserreset() {
  zanfreedeclist(g_pending_declist);
  g_pending_declist = nullptr;
  g_bound_side = 0;
  yydebug = 0;
}
%}

%union {
  double dval;
  int ival;
  vlist* lval;
  zanoption* oval;
  char text[264];
  ZanExprValue ex;
  ZanConstValue cx;
}

%token <text> Identifier
%token <dval> Constant
%token <dval> Number
%token <text> STRING
%token BINARY_VAR INTEGER_VAR POSITIVE_VAR EQUATION RELAX_EQ CONVEX_EQ VAR LINE_END ASSIGN
%token LE GE OBJ MINIMIZE MAXIMIZE COMMA COLON PLUS MINUS MULT DIV LN EXP LEFT_PR RIGHT_PR
%token LEFT_BR RIGHT_BR UPPER_BOUND LOWER_BOUND BRANCHING_PRIORITIES START_POINT OPTION NLP
%token MODULE POWER

%left PLUS MINUS
%left MULT DIV
%right POWER

%type <dval> value signed_number
%type <oval> option_lines option_line
%type <ival> var_head row_head relation sense
%type <lval> declist
%type <ex> expr
%type <cx> cexpr

%%

model : head definitions rows objective start
      | head definitions objective start
      ;

head : /* empty */
     | options
     | module
     | options module
     ;

options : OPTION LEFT_BR option_lines RIGHT_BR     { set_options($3); }
        ;

option_lines : option_line                          { $$ = link_opt(nullptr, $1); }
             | option_lines option_line             { $$ = link_opt($1, $2); }
             ;

option_line : Identifier COLON value LINE_END       { $$ = make_r_opt($1, $3); }
            | Identifier COLON STRING LINE_END      { make_s_opt($1, $3); $$ = nullptr; }
            | Identifier value LINE_END             { exec_error(0, 1); $$ = make_r_opt($1, $2); }
            | Identifier COLON value                { exec_error(0, 2); $$ = make_r_opt($1, $3); }
            | Identifier value                      { exec_error(0, 1); exec_error(0, 2);
                                                      $$ = make_r_opt($1, $2); }
            ;

value : Constant                                    { $$ = $1; }
      | PLUS Constant                               { $$ = $2; }
      | MINUS Constant                              { $$ = -$2; }
      ;

module : MODULE COLON NLP LINE_END
       | MODULE NLP LINE_END                        { exec_error(0, 1); }
       | MODULE COLON NLP                           { exec_error(0, 2); }
       | MODULE NLP                                 { exec_error(0, 1); exec_error(0, 2); }
       ;

definitions : definition
            | definitions definition
            ;

definition : var_head declist LINE_END              { mark_declist($1, $2); }
           | var_head declist error                 { exec_error(0, 2); mark_declist($1, $2); }
           | row_head rowlist LINE_END              { if ($1 == 0) zantimfileopen(); }
           | row_head rowlist error                 { exec_error(0, 2); }
           | bound_head LEFT_BR bound_lines RIGHT_BR
           ;

var_head : BINARY_VAR                               { $$ = 1; }
         | INTEGER_VAR                              { $$ = 2; }
         | POSITIVE_VAR                             { $$ = 3; }
         | VAR                                      { $$ = 0; }
         ;

declist : Identifier                                { $$ = extend_declist(nullptr, $1); }
        | declist COMMA Identifier                  { $$ = extend_declist($1, $3); }
        | declist Identifier                        { exec_error(1, 3); $$ = $1; }
        ;

row_head : EQUATION                                 { $$ = 0; }
         | RELAX_EQ                                 { $$ = 1; }
         | CONVEX_EQ                                { $$ = 2; }
         ;

rowlist : Identifier                                { set_row($1, $<ival>0); }
        | rowlist COMMA Identifier                  { set_row($3, $<ival>0); }
        | rowlist Identifier                        { exec_error(1, 3); }
        ;

bound_head : LOWER_BOUND                            { g_bound_side = -1; }
           | UPPER_BOUND                            { g_bound_side = 1; }
           | BRANCHING_PRIORITIES                   { g_bound_side = 2; }
           ;

bound_lines : bound_line
            | bound_lines bound_line
            ;

bound_line : Identifier COLON signed_number LINE_END { bound_line($1, $3); }
           | Identifier COLON signed_number          { exec_error(0, 2); bound_line($1, $3); }
           | Identifier signed_number                { exec_error(1, 1); }
           ;

signed_number : Constant                            { $$ = $1; }
              | MINUS Constant                      { $$ = -$2; }
              ;

rows : row
     | rows row
     ;

row : Identifier COLON expr relation cexpr LINE_END { store_row($1, $3.list, $4, $5.v); }
    | Identifier COLON cexpr LE expr LE cexpr LINE_END
                                                    { decipher_nlp_row($1, $5.list, $3.v, $7.v); }
    | Identifier COLON expr relation cexpr          { exec_error(1, 2); }
    | Identifier expr relation cexpr LINE_END       { exec_error(1, 1); }
    | Identifier expr relation cexpr                { exec_error(1, 1); }
    | Identifier cexpr LE expr LE cexpr LINE_END    { exec_error(1, 1); }
    | Identifier cexpr LE expr LE cexpr             { exec_error(1, 1); }
    ;

relation : ASSIGN                                   { $$ = 0; }
         | LE                                       { $$ = 1; }
         | GE                                       { $$ = 2; }
         ;

objective : OBJ COLON sense expr LINE_END           { set_obj_nlp($4.list, $3); }
          | OBJ COLON sense cexpr LINE_END          { set_obj_nlp(add_const_nlp($4.v), $3); }
          | OBJ COLON sense expr                    { exec_error(1, 2); }
          | OBJ sense                               { exec_error(1, 1); }
          ;

sense : MINIMIZE                                    { $$ = 1; }
      | MAXIMIZE                                    { $$ = -1; }
      ;

start : /* empty */
      | START_POINT LEFT_BR start_lines RIGHT_BR
      ;

start_lines : start_line
            | start_lines start_line
            ;

start_line : Identifier COLON signed_number LINE_END { set_col_start($1, $3); }
           | Identifier signed_number                { exec_error(1, 1); }
           ;

expr : Identifier                                   { $$ = expr(add_var_nlp($1)); }
     | expr PLUS expr                               { $$ = expr(op_plus_nlp($1.list, $3.list)); }
     | expr MINUS expr                              { $$ = expr(op_minus_nlp($1.list, $3.list)); }
     | expr MULT expr                               { $$ = expr(op_mult_nlp($1.list, $3.list)); }
     | expr DIV expr                                { $$ = expr(op_div_nlp($1.list, $3.list)); }
     | expr POWER expr                              { $$ = expr(op_pow_nlp($1.list, $3.list)); }
     | cexpr PLUS expr                              { $$ = expr(op_plus_nlp(add_const_nlp($1.v), $3.list)); }
     | cexpr MINUS expr                             { $$ = expr(op_minus_nlp(add_const_nlp($1.v), $3.list)); }
     | cexpr MULT expr                              { $$ = expr(op_mult_nlp(add_const_nlp($1.v), $3.list)); }
     | cexpr DIV expr                               { $$ = expr(op_div_nlp(add_const_nlp($1.v), $3.list)); }
     | cexpr POWER expr                             { $$ = expr(op_pow_nlp(add_const_nlp($1.v), $3.list)); }
     | expr PLUS cexpr                              { $$ = expr(op_plus_nlp($1.list, add_const_nlp($3.v))); }
     | expr MINUS cexpr                             { $$ = expr(op_minus_nlp($1.list, add_const_nlp($3.v))); }
     | expr MULT cexpr                              { $$ = expr(op_mult_nlp($1.list, add_const_nlp($3.v))); }
     | expr DIV cexpr                               { $$ = expr(op_div_nlp($1.list, add_const_nlp($3.v))); }
     | expr POWER cexpr                             { $$ = expr(op_pow_nlp($1.list, add_const_nlp($3.v))); }
     | PLUS expr %prec PLUS                         { no_double_sign($2.unary); $$ = $2; $$.unary = 1; }
     | MINUS expr %prec MINUS                       { no_double_sign($2.unary);
                                                      $$ = expr(negate_list_nlp($2.list)); $$.unary = 1; }
     | LEFT_PR expr RIGHT_PR                        { $$ = expr($2.list); }
     | EXP LEFT_PR expr RIGHT_PR                    { $$ = expr(op_exp_nlp($3.list)); }
     | LN LEFT_PR expr RIGHT_PR                     { $$ = expr(op_log_nlp($3.list)); }
     | expr PLUS second_operator                    { $$ = $1; }
     | expr MINUS second_operator                   { $$ = $1; }
     | expr MULT second_operator                    { $$ = $1; }
     | expr DIV second_operator                     { $$ = $1; }
     | cexpr PLUS second_operator                   { $$ = expr(nullptr); }
     | cexpr MINUS second_operator                  { $$ = expr(nullptr); }
     | cexpr MULT second_operator                   { $$ = expr(nullptr); }
     | cexpr DIV second_operator                    { $$ = expr(nullptr); }
     | PLUS second_operator                         { $$ = expr(nullptr); }
     | MINUS second_operator                        { $$ = expr(nullptr); }
     ;

second_operator : MULT                              { exec_error(1, 7); }
                | DIV                               { exec_error(1, 7); }
                ;

cexpr : Constant                                    { $$ = checked($1); }
      | MINUS cexpr %prec MINUS                     { no_double_sign($2.unary);
                                                      $$ = checked(-$2.v); $$.unary = 1; }
      | cexpr PLUS cexpr                            { $$ = checked($1.v + $3.v); }
      | cexpr MINUS cexpr                           { $$ = checked($1.v - $3.v); }
      | cexpr MULT cexpr                            { $$ = checked($1.v * $3.v); }
      | cexpr DIV cexpr                             { $$ = const_div($1.v, $3.v); }
      | cexpr POWER cexpr                           { $$ = checked(std::pow($1.v, $3.v)); }
      | EXP LEFT_PR cexpr RIGHT_PR                  { $$ = checked(std::exp($3.v)); }
      | LN LEFT_PR cexpr RIGHT_PR                   { $$ = const_log($3.v); }
      | LEFT_PR cexpr RIGHT_PR                      { $$ = checked($2.v); }
      ;

%%

