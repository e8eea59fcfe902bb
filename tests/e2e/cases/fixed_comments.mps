* Fixed-format MPS as older tools write it: names with blanks, "$" comments
* and records whose blank name field repeats the name before them.
NAME          MIX TWO
OBJSENSE
    MAX
ROWS
 N  PROFIT
 L  MACH 1
 L  LABOUR
 G  DEMAND
COLUMNS
    PROD A    PROFIT         0.75000   MACH 1             2.0
              LABOUR             1.0   $ LABOUR           5.0
    PROD B    PROFIT             1.0   MACH 1             1.0
              LABOUR             3.0
              DEMAND             1.0   $ end of B
RHS
    RHS       MACH 1             8.0   LABOUR            12.0
              DEMAND             1.0
RANGES
    RNG       MACH 1             8.0   $ no effect
              DEMAND             2.0
BOUNDS
 UP BND       PROD A             3.5
 LO           PROD B             0.5
ENDATA
