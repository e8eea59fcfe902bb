NAME          CONES
ROWS
 N  OBJ
 E  FIX2
 E  FIX3
COLUMNS
    X1        OBJ       1
    X2        FIX2      1
    X3        FIX3      1
    X4        OBJ       0
RHS
    RHS       FIX2      3              FIX3      4
BOUNDS
 FR BND       X2
CSECTION      C1        0.0       QUAD
    X1
    X2
    X3
CSECTION      C2        0.0       RQUAD
    X1
    X2
    X3
    X4
ENDATA
