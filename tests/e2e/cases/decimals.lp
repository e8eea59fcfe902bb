\ LP text as another tool writes it: coefficients with a leading decimal
\ point, a constant in the objective, a term on the next line.
Maximize
 profit: .02 x + .05 y
   + .5
Subject To
 cap: x + y <= 100
 mix: - .5 x + y =< 20
Bounds
 x <= 90
General
 y
End
