* Y is 0 or within 2.5 .. 4.5 (not an integer): the optimum is 3 + 2 * 4.5 = 12.
NAME          SC
OBJSENSE
    MAX
ROWS
 N  OBJ
 L  CAP
COLUMNS
    X         OBJ                1.0   CAP                1.0
    Y         OBJ                2.0   CAP                1.0
RHS
    RHS       CAP               10.0
BOUNDS
 UP BND       X                  3.0
 LO BND       Y                  2.5
 SC BND       Y                  4.5
ENDATA
