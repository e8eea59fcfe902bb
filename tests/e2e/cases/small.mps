NAME          SMALL
ROWS
 N  PROFIT
 L  LIM1
 G  LIM2
 E  MIX
COLUMNS
    X1        PROFIT         -3.0   LIM1           1.0
    X1        MIX             1.0
    X2        PROFIT         -2.0   LIM1           1.0
    X2        LIM2            1.0   MIX            -1.0
    X3        PROFIT          1.5   LIM2            2.0
RHS
    RHS       LIM1            4.0   LIM2            1.0
    RHS       MIX             0.5
BOUNDS
 UP BND       X1              3.0
 MI BND       X3
 UP BND       X3             10.0
ENDATA
