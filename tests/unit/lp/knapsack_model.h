// The MINLP with a knapsack row that the MIP relaxation tests solve: capacity 8 for items of
// weight 3, 4 and 5, and x open only with y1; optimum -12.25 at y1 = y3 = 1, y2 = 0, x = 5.
// Problem order: y1, y2, y3, x. The text follows an options block of the test's own.
#pragma once

namespace lptest {

inline const char* const kKnapsackBody =
    "BINARY_VARIABLES y1, y2, y3;\n"
    "POSITIVE_VARIABLES x;\n"
    "EQUATIONS cap, link;\n"
    "UPPER_BOUNDS { x: 10; }\n"
    "cap: 3*y1 + 4*y2 + 5*y3 <= 8;\n"
    "link: x - 10*y1 <= 0;\n"
    "OBJ: minimize -5*y1 - 6*y2 - 7*y3 - 0.1*x + 0.01*x^2;\n";

}  // namespace lptest
