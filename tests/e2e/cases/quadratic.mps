NAME          QPTEST
ROWS
 N  COST
 L  R1
 L  Q1
COLUMNS
    X         COST      -4             R1        1
    X         Q1        1
    Y         COST      -6             R1        1
RHS
    RHS       R1        4              Q1        8
QUADOBJ
    X         X         2
    Y         Y         2
QCMATRIX   Q1
    Y         Y         1
ENDATA
