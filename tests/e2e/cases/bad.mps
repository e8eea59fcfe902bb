NAME          BAD
ROWS
 N  COST
 L  LIM1
COLUMNS
    X1        COST            1.0   LIMX           1.0
RHS
ENDATA
