// Scanner and parser of the model language, as the driver and the tests reach them.
#pragma once

#include <cstdio>

extern std::FILE* yyin;
int yylex();
void yyrestart(std::FILE* input);
int yylex_destroy();
int yyparse();
extern int yydebug;

/// Fatal scanner error: the message on standard error, then the run ends with status 2.
[[noreturn]] void zanscannerfatal(const char* message);
/// Frees what an abandoned parse left behind (a declarator list being built).
void zanparserreset();
