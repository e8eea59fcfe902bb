\ Quadratic terms: [ ... ] / 2 in the objective, [ ... ] in a row.
Minimize
 obj: - 4 x - 6 y + [ 2 x ^ 2 + 2 y ^ 2 ] / 2
Subject To
 c1: x + y <= 2
 q1: [ x * x + y ^ 2 ] <= 2
Bounds
 x free
 y free
End
