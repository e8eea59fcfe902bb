NAME          RANGED
ROWS
 N  COST
 L  CAP
 G  NEED
 E  BAL
COLUMNS
    X         COST         1.0   CAP          1.0
    X         NEED         1.0   BAL          1.0
    Y         COST         2.0   CAP          1.0
    Y         NEED         1.0   BAL         -1.0
RHS
    RHS       CAP          8.0   NEED         2.0
    RHS       BAL          1.0
RANGES
    RNG       CAP          5.0   NEED         3.0
    RNG       BAL          2.0
ENDATA
