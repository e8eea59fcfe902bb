# Writes models whose lines pass the text width (800 characters) where no
# blank helps: names, numbers and quoted texts run across column 800. Every
# line must reach the compiler as written. Used by the long_line_* cases.
import sys

members = ",".join("C%d" % i for i in range(1, 301))
values = ",".join(str(100000 + i) for i in range(1, 121))
terms = "+".join(["1234567"] * 100)
sys.stdout.write(f"""MODEL:
! 300 members listed with commas on one line of 1,413 characters;
SETS: S /{members}/: X; ENDSETS
MAX = @SUM( S: X); @FOR( S: X <= 1);
END
GO
MODEL:
! 120 values with commas on one line of 844 characters;
SETS: T /1..120/: V; ENDSETS
DATA:
V = {values};
ENDDATA
CALC:
@WRITE( 'count ', @SIZE( T), ' sum ', @SUM( T: V), ' V(100) ', V( 100), ' V(120) ', V( 120), @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
! A quoted text with a blank across column 800, then 100 terms without blanks;
CALC:
X = 1{" " * 781}; @WRITE( 'p q', @NEWLINE( 1));
Y={terms}; @WRITE( 'Y ', Y, @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
! An error after a long line is named by its line as written (line 4);
CALC:
Y={terms};
@WRITE( 'Y ', Y Y);
ENDCALC
END
GO
MODEL:
! A quoted text of 900 characters is one token too long for the compiler;
CALC:
@WRITE( '{"q" * 900}', @NEWLINE( 1));
ENDCALC
END
GO
""")
