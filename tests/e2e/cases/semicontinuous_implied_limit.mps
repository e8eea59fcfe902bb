* X is 0 or 2 .. 4, W is 0 or 1 and up: only CAP holds W, at 10 with X at 0.
* The best is W = 10, X = 0: 20 (W held at 8 as though X could not be 0 gave 16).
NAME          SCU
OBJSENSE
    MAX
ROWS
 N  OBJ
 L  CAP
COLUMNS
    X         OBJ                0.0   CAP                1.0
    W         OBJ                2.0   CAP                1.0
RHS
    RHS       CAP               10.0
BOUNDS
 LO BND       X                  2.0
 SC BND       X                  4.0
 LO BND       W                  1.0
 SC BND       W                  1e30
ENDATA
