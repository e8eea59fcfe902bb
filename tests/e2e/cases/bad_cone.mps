NAME          BADCONE
ROWS
 N  OBJ
 L  R1
COLUMNS
    X1        OBJ       1              R1        1
    X2        OBJ       1
RHS
    RHS       R1        4
CSECTION      K1        0.0       QUAD
    X1
    X9
ENDATA
