NAME          BINARY
ROWS
 N  PROFIT
 L  CAP
COLUMNS
    X         PROFIT         -5.0   CAP            4.0
    Y         PROFIT         -3.0   CAP            3.0
    Z         PROFIT         -2.0   CAP            1.0
RHS
    RHS       CAP             6.0
BOUNDS
 BV BND       X
 BV BND       Y
 UP BND       Y               2.0
 UI BND       Z               3.0
ENDATA
