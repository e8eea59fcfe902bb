NAME          ORDER
ROWS
 N  COST
 G  NEED
 L  CAP
 G  MIX
COLUMNS
    Z         NEED             1.0   CAP              1.0
    MARKER                 'MARKER'                 'INTORG'
    W         MIX              1.0   CAP              2.0
    MARKER                 'MARKER'                 'INTEND'
    X         COST             2.0   NEED             1.0
    X         MIX              1.0
    Y         COST             3.0   CAP              1.0
RHS
    RHS       NEED             2.0   CAP              7.0
    RHS       MIX              1.5
BOUNDS
 UP BND       W                5.0
 UP BND       Z                1.5
ENDATA
