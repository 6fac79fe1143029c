// Walks over the 2^n vertices of a box in reflected Gray-code order: consecutive vertices
// differ in one coordinate, so a function of the vertex is updated by one step instead of
// being evaluated again. A vertex is a 0/1 array bits(1..n) (1: the variable at its upper
// bound); a walk is seq(1..2^n), seq(s) = +i setting bits(i), -i clearing it.
#pragma once

#include "newsolver/core/zanarray.h"

/// Fills seq(1..2^n) with the walk for n bits and leaves bits(1..n) at 0; n = 0 writes
/// nothing.
void zangraycode_(int n, Array1<int>& seq, Array1<int>& bits);
/// Applies step s (s >= 1) of the walk to bits; s = 0 sets every bit to 0.
void zannextgray_(int n, const Array1<int>& seq, int s, Array1<int>& bits);
/// Keeps value = sign * sum of coef(i)*x(i) at the current vertex (x(i) = lo(i) or up(i)):
/// s = 0 starts it at the all-zero vertex, s >= 1 adds the change of step s.
void zanlineargray_(int n, const Array1<int>& seq, int s, double& value, int sign,
                    const Array1<double>& coef, const Array1<double>& lo,
                    const Array1<double>& up);
/// The number of steps of the walk from the all-zero vertex to bits (n at most 31).
void zangrayrank_(int n, int& rank, const Array1<int>& bits);
/// Sets bits(1..n) to the all-zero vertex.
void zanfirstgray_(int n, Array1<int>& bits);
