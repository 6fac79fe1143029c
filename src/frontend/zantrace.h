// Parser trace: the generated parser's trace lines go to the screen unit in the form
// "yydebug: state %d, reading %d (%s)". Included last in the grammar's prologue only.
#pragma once

#include <cstdio>

/// Rewrites one trace line of the generated parser and writes it on the screen.
void zanyytracef(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Writes one trace character on the screen.
int zanyytracec(int c, std::FILE* stream);

#define fprintf zanyytracef
#define fputc zanyytracec
