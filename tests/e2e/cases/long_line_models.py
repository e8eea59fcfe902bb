# Writes models whose lines pass the text width (800 characters) where no
# blank helps: names, numbers and quoted texts run across column 800. Every
# line must reach the compiler as written. Used by the long_line_* cases.
import sys

members = ",".join("C%d" % i for i in range(1, 301))
values = ",".join(str(100000 + i) for i in range(1, 121))
terms = "+".join(["1234567"] * 100)


def run(k, step):
    """A run of 700 to 900 blanks and tabs before item k: its length goes by
    step (the steps are picked so that items of each kind meet the end of
    the compiler's 3,200-character buffer: names, numbers, names in a CALC
    statement, quoted texts, and the ';' that must follow an @FOR)."""
    return "".join("\t" if (i + k) % 5 == 0 else " " for i in range(700 + (k * step) % 201))


count = 60
names = "".join(run(k, 12) + "MBR%03d_HG53YP09BT3DPRWAYEJCB2XY" % k for k in range(count))
numbers = "".join(run(k, 18) + str(1234567 + k) for k in range(count))
sums = "+".join(run(k, 47) + "V( %d)" % (k + 1) for k in range(count))
texts = ",".join(run(k, 13) + "'t%d'" % k for k in range(count))
fors = "".join("@FOR( S( I): N = N + 1)" + run(k, 32) + ";" for k in range(40))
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
SETS: S /{names}/; ENDSETS
CALC:
@WRITE( 'members ', @SIZE( S), @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
SETS: T /1..{count}/: V; ENDSETS
DATA:
V = {numbers};
ENDDATA
CALC:
@WRITE( 'sum ', @SUM( T: V), @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
SETS: T /1..{count}/: V; ENDSETS
CALC:
@FOR(T(k): V(k) = 1234566 + k);
W ={sums}; @WRITE( 'W ', W, @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
CALC:
@WRITE({texts}, @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
SETS: S /1..3/: X; ENDSETS
CALC:
N = 0;
{fors}
@WRITE( 'N ', N, @NEWLINE( 1));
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
