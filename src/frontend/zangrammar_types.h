// Semantic values of the grammar that are more than a number or a text.
#pragma once

#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"

struct term;

struct ZanExprValue {   ///< an expression with at least one variable
  term* list;           ///< its term list
  int unary;            ///< 1 when it is a leading "+" or "-" applied without parentheses
};

struct ZanConstValue {  ///< a constant expression, evaluated at once
  double v;
  int unary;
};
