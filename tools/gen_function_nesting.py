#!/usr/bin/env python3
"""Generates the end-to-end case that nests every @function of the compiler's
token table as the direct argument of another.

For each token of engine/compiler/data/tokens.tsv that begins with "@", the
case compiles and runs five small models, one per place:

  write      CALC:  @WRITE( F, ...);
  abs        CALC:  Z = @ABS( F);
  smax       CALC:  Z = @SMAX( F, F);       (F first and last argument)
  row abs    model: X = @ABS( F);
  row smax   model: @FREE( X); X = @SMAX( F, F);

F is the call of the function with valid arguments (CALLS below); a function
that needs model objects (a set, a procedure, a solved or stochastic model)
gets them from its setup. The rows print X through a DATA output item after
the solve. Each model stands alone, so that a refusal in one place shows its
numbered message and hides nothing else. A function that returns no value
(a statement, a declaration, a link or a construct) is placed the same way
and the case records the message that refuses it.

Every "@" token of the table must have an entry in CALLS, and every entry a
token: a new function cannot be added to the compiler without being nested
here too.

Writes tests/e2e/cases/function_nesting.pxs (its .out is written by the e2e
runner with PRAXO_E2E_UPDATE=1 and checked by eye). The test
function_nesting_case_current runs this script with --check, so the case
always walks the table as it is.

Usage: tools/gen_function_nesting.py [--check]
"""
import os
import sys

from generated import emit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOKENS = os.path.join(ROOT, "engine/compiler/data/tokens.tsv")
CASE = os.path.join(ROOT, "tests/e2e/cases/function_nesting.pxs")

# Model objects that some calls need, put before the CALC section or rows.
SETUPS = {
    "sets": ["SETS: S /1..3/: V; C /A B D/; M( S, S): A; T( S); ENDSETS",
             "DATA: V = 1 2 3; A = 4 1 0 1 3 1 0 1 2; ENDDATA"],
    "proc": ["PROCEDURE LINE: YL = 2 * XL; ENDPROCEDURE"],
    "sub": ["SUBMODEL PLAN: MAX = 3 * P + 2 * Q; [CAP] P + Q <= 4; P <= 3; ENDSUBMODEL"],
    "sp": ["MAX = 3 * SD - XD; SD <= XD; SD <= DD;",
           "@SPSTGVAR( 0, XD); @SPSTGVAR( 1, SD); @SPSTGRNDV( 1, DD);",
           "@SPTABLESHAPE( 'DEM', 2, 1); @SPTABLEOUTC( 'DEM', 0.5, 1); @SPTABLEOUTC( 'DEM', 0.5, 3);",
           "@SPTABLEINST( 'DEM', 'DEM1'); @SPTABLERNDV( 'DEM1', DD);"],
}
# Statements that a call needs first in its CALC section.
CALC_FIRST = {"sub": "@SOLVE( PLAN);", "sp": "@SOLVE();"}

# A call that asks for a value at the console (@USER without a user library
# asks once in a session) gets its answer after the first GO that reaches it.
ANSWERS = {"@USER(": "2.5"}

# Parameters a call needs, set before its models and put back after them.
PARAMETERS = {"@RANGEU(": ("DUALCO", 2, 1), "@RANGED(": ("DUALCO", 2, 1)}

# Functions whose value differs from run to run: the case shows that the
# call ran, not its value.
VARYING = {"@STMNOW(", "@TIME("}

# token: (call, setups)
CALLS = {
    "@SIZE(": ("@SIZE( S)", ["sets"]),
    "@FOR(": ("@FOR( S( I): V( I) = I)", ["sets"]),
    "@SUM(": ("@SUM( S( I): V( I))", ["sets"]),
    "@MAX(": ("@MAX( S( I): V( I))", ["sets"]),
    "@MIN(": ("@MIN( S( I): V( I))", ["sets"]),
    "@PROD(": ("@PROD( S( I): V( I))", ["sets"]),
    "@WRITEFOR(": ("@WRITEFOR( S( I): V( I))", ["sets"]),
    "@ABS(": ("@ABS( -2.5)", []),
    "@SIN(": ("@SIN( 0.5)", []),
    "@COS(": ("@COS( 0.5)", []),
    "@TAN(": ("@TAN( 0.5)", []),
    "@LOG(": ("@LOG( 2)", []),
    "@EXP(": ("@EXP( 1)", []),
    "@FPA(": ("@FPA( 0.1, 10)", []),
    "@FPL(": ("@FPL( 0.1, 2)", []),
    "@PSN(": ("@PSN( 0.5)", []),
    "@PSL(": ("@PSL( 0.5)", []),
    "@PBN(": ("@PBN( 0.5, 10, 3)", []),
    "@PEL(": ("@PEL( 5, 3)", []),
    "@PEB(": ("@PEB( 9, 10)", []),
    "@PPS(": ("@PPS( 3, 2.5)", []),
    "@PPL(": ("@PPL( 3, 2)", []),
    "@PFS(": ("@PFS( 5, 3, 20)", []),
    "@PTD(": ("@PTD( 5, 1.5)", []),
    "@PCX(": ("@PCX( 2, 3)", []),
    "@PFD(": ("@PFD( 3, 4, 1.5)", []),
    "@LGM(": ("@LGM( 4)", []),
    "@SIGN(": ("@SIGN( -0.5)", []),
    "@FLOOR(": ("@FLOOR( 2.7)", []),
    "@PHG(": ("@PHG( 50, 20, 10, 3)", []),
    "@WRAP(": ("@WRAP( 6, 5)", []),
    "@SMAX(": ("@SMAX( 3, 9, -1)", []),
    "@SMIN(": ("@SMIN( 3, 9, -1)", []),
    "@RAND(": ("@RAND( 0.5)", []),
    "@USER(": ("@USER( 1, 2)", []),
    "@IN(": ("@IN( S, 2)", ["sets"]),
    "@IF(": ("@IF( 2 #GT# 1, 4, 5)", []),
    "@SQRT(": ("@SQRT( 2)", []),
    "@POW(": ("@POW( 2, 3)", []),
    "@SQR(": ("@SQR( 3)", []),
    "@MOD(": ("@MOD( 7, 3)", []),
    "@LMTD(": ("@LMTD( 20, 10)", []),
    "@RLMTD(": ("@RLMTD( 20, 10)", []),
    "@SIGNPOWER(": ("@SIGNPOWER( -3, 2)", []),
    "@DUAL(": ("@DUAL( CAP)", ["sub"]),
    "@STATUS(": ("@STATUS()", ["sub"]),
    "@RANGEU(": ("@RANGEU( CAP)", ["sub"]),
    "@RANGED(": ("@RANGED( CAP)", ["sub"]),
    "@FORMAT(": ("@FORMAT( 3.14159, '8.3f')", []),
    "@STRLEN(": ("@STRLEN( 'ABCD')", []),
    "@NEWLINE(": ("@NEWLINE( 1)", []),
    "@SYSTEM(": ("@SYSTEM( 'true')", []),
    "@ITERS(": ("@ITERS()", ["sub"]),
    "@NAME(": ("@NAME( P)", ["sub"]),
    "@WRITE(": ("@WRITE( 'W')", []),
    "@RIM(": ("@RIM( 1)", []),
    "@NONZ(": ("@NONZ( 1)", []),
    "@TYPE(": ("@TYPE( 1)", []),
    "@CLASS(": ("@CLASS( 1)", []),
    "@IFC(": ("@IFC( 1 #GT# 0: Z = 1)", []),
    "@SET(": ("@SET( 'TERSEO', 2)", []),
    "@STOP(": ("@STOP( 'stop')", []),
    "@OKBOX(": ("@OKBOX( 'ok')", []),
    "@PAUSE(": ("@PAUSE( 'pause')", []),
    "@DIVERT(": ("@DIVERT( 'nest.txt')", []),
    "@RELEASE(": ("@RELEASE( Z)", []),
    "@APISET(": ("@APISET( 1, 'INT', 1)", []),
    "@NORMSINV(": ("@NORMSINV( 0.975)", []),
    "@LOG10(": ("@LOG10( 1000)", []),
    "@PI(": ("@PI()", []),
    "@ATAN2(": ("@ATAN2( 1, 1)", []),
    "@ATAN(": ("@ATAN( 1)", []),
    "@ASIN(": ("@ASIN( 0.5)", []),
    "@ACOS(": ("@ACOS( 0.5)", []),
    "@NORMSDENS(": ("@NORMSDENS( 0)", []),
    "@NORMINV(": ("@NORMINV( 0.975, 10, 2)", []),
    "@TRIAINV(": ("@TRIAINV( 0.5, 0, 1, 2)", []),
    "@EXPOINV(": ("@EXPOINV( 0.5, 2)", []),
    "@UNIFINV(": ("@UNIFINV( 0.25, 2, 6)", []),
    "@MULTINV(": ("@MULTINV( 0.5, 0.2, 0.3, 0.5, 10, 20, 30)", []),
    "@SINH(": ("@SINH( 1)", []),
    "@COSH(": ("@COSH( 1)", []),
    "@TANH(": ("@TANH( 1)", []),
    "@ASINH(": ("@ASINH( 1)", []),
    "@ACOSH(": ("@ACOSH( 2)", []),
    "@ATANH(": ("@ATANH( 0.5)", []),
    "@LOGB(": ("@LOGB( 8, 2)", []),
    "@YMD2STM(": ("@YMD2STM( 2026, 3, 1, 12, 30, 15)", []),
    "@STM2YR(": ("@STM2YR( 1E9)", []),
    "@STM2MON(": ("@STM2MON( 1E9)", []),
    "@STM2DAY(": ("@STM2DAY( 1E9)", []),
    "@STM2HR(": ("@STM2HR( 1E9)", []),
    "@STM2MIN(": ("@STM2MIN( 1E9)", []),
    "@STM2SEC(": ("@STM2SEC( 1E9)", []),
    "@STM2DWK(": ("@STM2DWK( 1E9)", []),
    "@STMNOW(": ("@STMNOW()", []),
    "@INT(": ("@INT( -2.5)", []),
    "@ROUND(": ("@ROUND( 2.567, 2)", []),
    "@ROUNDUP(": ("@ROUNDUP( 1.21, 1)", []),
    "@ROUNDDOWN(": ("@ROUNDDOWN( 1.29, 1)", []),
    "@TIME(": ("@TIME()", []),
    "@VERSION(": ("@VERSION()", []),
    "@OBJBND(": ("@OBJBND()", ["sub"]),
    "@SOLU(": ("@SOLU( 0, P)", ["sub"]),
    "@SPLOADSCENE(": ("@SPLOADSCENE( 1)", ["sp"]),
    "@SPNUMSCENE(": ("@SPNUMSCENE()", ["sp"]),
    "@SPPRBSCENE(": ("@SPPRBSCENE( 2)", ["sp"]),
    "@GIN(": ("@GIN( X)", []),
    "@BND(": ("@BND( 0, X, 3)", []),
    "@BIN(": ("@BIN( X)", []),
    "@PRIORITY(": ("@PRIORITY( X, 1)", []),
    "@FREE(": ("@FREE( X)", []),
    "@SEMIC(": ("@SEMIC( 2, X, 5)", []),
    "@SOS1(": ("@SOS1( 'G', X)", []),
    "@SOS2(": ("@SOS2( 'G', X)", []),
    "@SOS3(": ("@SOS3( 'G', X)", []),
    "@CARD(": ("@CARD( 'G', X)", []),
    "@ALLDIFF(": ("@ALLDIFF( 'G', X)", []),
    "@SPSTGVAR(": ("@SPSTGVAR( 0, X)", []),
    "@SPSTGRNDV(": ("@SPSTGRNDV( 1, X)", []),
    "@SPTABLESHAPE(": ("@SPTABLESHAPE( 'DEM', 2, 1)", []),
    "@SPTABLERNDV(": ("@SPTABLERNDV( 'DEM1', X)", []),
    "@SPTABLEOUTC(": ("@SPTABLEOUTC( 'DEM', 0.5, 1)", []),
    "@SPTABLEINST(": ("@SPTABLEINST( 'DEM', 'DEM1')", []),
    "@SPDISTNORM(": ("@SPDISTNORM( 2, 1, X)", []),
    "@SPSAMPSIZE(": ("@SPSAMPSIZE( 1, 4)", []),
    "@SPSTGROW(": ("@SPSTGROW( 1, CAP)", []),
    "@SPCORRPEARSON(": ("@SPCORRPEARSON( X, Y, 0.5)", []),
    "@SPCORRKENDALL(": ("@SPCORRKENDALL( X, Y, 0.5)", []),
    "@SPCORRSPEARMAN(": ("@SPCORRSPEARMAN( X, Y, 0.5)", []),
    "@SPDISTUNIF(": ("@SPDISTUNIF( 1, 2, X)", []),
    "@SPDISTTRIA(": ("@SPDISTTRIA( 0, 2, 1, X)", []),
    "@SPDISTBINO(": ("@SPDISTBINO( 10, 0.5, X)", []),
    "@SPDISTPOIS(": ("@SPDISTPOIS( 2, X)", []),
    "@SPDISTCHIS(": ("@SPDISTCHIS( 2, X)", []),
    "@SPDISTEXPO(": ("@SPDISTEXPO( 2, X)", []),
    "@SPDISTFDST(": ("@SPDISTFDST( 3, 4, X)", []),
    "@SPDISTGEOM(": ("@SPDISTGEOM( 0.5, X)", []),
    "@SPDISTHYPG(": ("@SPDISTHYPG( 10, 4, 3, X)", []),
    "@SPDISTSTUT(": ("@SPDISTSTUT( 3, X)", []),
    "@SPDISTNEGB(": ("@SPDISTNEGB( 3, 0.5, X)", []),
    "@SPDISTLOGR(": ("@SPDISTLOGR( 0.5, X)", []),
    "@SPDISTBETA(": ("@SPDISTBETA( 2, 3, X)", []),
    "@SPDISTCACY(": ("@SPDISTCACY( 0, 1, X)", []),
    "@SPDISTGAMM(": ("@SPDISTGAMM( 2, 1, X)", []),
    "@SPDISTGMBL(": ("@SPDISTGMBL( 0, 1, X)", []),
    "@SPDISTLAPL(": ("@SPDISTLAPL( 0, 1, X)", []),
    "@SPDISTLOGN(": ("@SPDISTLOGN( 0, 1, X)", []),
    "@SPDISTLGST(": ("@SPDISTLGST( 0, 1, X)", []),
    "@SPDISTPRTO(": ("@SPDISTPRTO( 1, 3, X)", []),
    "@SPDISTSTPA(": ("@SPDISTSTPA( 1.5, 0, 1, X)", []),
    "@SPDISTWEIB(": ("@SPDISTWEIB( 2, 1, X)", []),
    "@SPDISTWLCX(": ("@SPDISTWLCX( 5, X)", []),
    "@SPDISTTABLE(": ("@SPDISTTABLE( V, X)", ["sets"]),
    "@SPDISTBTBN(": ("@SPDISTBTBN( 10, 2, 3, X)", []),
    "@SPDISTSMST(": ("@SPDISTSMST( 1.5, X)", []),
    "@SPMEAN(": ("@SPMEAN( SD)", ["sp"]),
    "@SPSTDDEV(": ("@SPSTDDEV( SD)", ["sp"]),
    "@SPMIN(": ("@SPMIN( SD)", ["sp"]),
    "@SPMAX(": ("@SPMAX( SD)", ["sp"]),
    "@WARN(": ("@WARN( 'warn', 1 #GT# 0)", []),
    "@IMPORT(": ("@IMPORT( 'nest.txt')", []),
    "@WKX(": ("@WKX( 'nest.wk1')", []),
    "@OLE(": ("@OLE( 'nest.xlsx', 'R')", []),
    "@ODBC(": ("@ODBC( 'nest', 'T', 'C')", []),
    "@TEXT(": ("@TEXT( 'nest.txt')", []),
    "@READLN(": ("@READLN( 'nest.txt', 1)", []),
    "@READRM(": ("@READRM( 'nest.txt', 'END')", []),
    "@INPUT(": ("@INPUT( 'value? ')", []),
    "@R(": ("@R( 'a')", []),
    "@TABLE(": ("@TABLE( V)", ["sets"]),
    "@INDEX(": ("@INDEX( C, B)", ["sets"]),
    "@QRAND(": ("@QRAND( 1)", []),
    "@STM2YMDHMS(": ("@STM2YMDHMS( 1E9)", []),
    "@STM2YMD(": ("@STM2YMD( 1E9)", []),
    "@EIGEN(": ("@EIGEN( A)", ["sets"]),
    "@CHOLESKY(": ("@CHOLESKY( A)", ["sets"]),
    "@INVERSE(": ("@INVERSE( A)", ["sets"]),
    "@TRANSPOSE(": ("@TRANSPOSE( A)", ["sets"]),
    "@REGRESS(": ("@REGRESS( V, A)", ["sets"]),
    "@DETERMINANT(": ("@DETERMINANT( A)", ["sets"]),
    "@MTXMUL(": ("@MTXMUL( A, A)", ["sets"]),
    "@QRFACTOR(": ("@QRFACTOR( A)", ["sets"]),
    "@POINTER(": ("@POINTER( 1)", []),
    "@SOLVE(": ("@SOLVE( PLAN)", ["sub"]),
    "@DEBUG(": ("@DEBUG( PLAN)", ["sub"]),
    "@GEN(": ("@GEN( PLAN)", ["sub"]),
    "@PIC(": ("@PIC( PLAN)", ["sub"]),
    "@SMPI(": ("@SMPI( 'nest.mpi', PLAN)", ["sub"]),
    "@NEXTKBEST(": ("@NEXTKBEST()", []),
    "@ELSE": ("@ELSE", []),
    "@WHILE(": ("@WHILE( Z #LT# 3: Z = Z + 1)", []),
    "@BREAK": ("@BREAK", []),
    "@RANK(": ("@RANK( V)", ["sets"]),
    "@SORT(": ("@SORT( V)", ["sets"]),
    "@GENDUAL(": ("@GENDUAL( PLAN)", ["sub"]),
    "@GENXDET(": ("@GENXDET( PLAN)", ["sub"]),
    "@SMPS(": ("@SMPS( 'nest.mps', PLAN)", ["sub"]),
    "@GENSCENE(": ("@GENSCENE( 1, PLAN)", ["sub"]),
    "@STATS(": ("@STATS( PLAN)", ["sub"]),
    "@CHART(": ("@CHART( 'T', 'BAR', V)", ["sets"]),
    "@SPCHANCE(": ("@SPCHANCE( 'C1', '<=', 0.75)", []),
    "@BREAK(": ("@BREAK()", []),
    "@INSERT(": ("@INSERT( T, 2)", ["sets"]),
    "@NULLSET(": ("@NULLSET( T)", ["sets"]),
    "@BLOCKROW(": ("@BLOCKROW( 1, CAP)", []),
    "@CHARTBAR(": ("@CHARTBAR( 'T', 'X', 'Y', 'L', V)", ["sets"]),
    "@CHARTBUBBLE(": ("@CHARTBUBBLE( 'T', 'X', 'Y', 'L', V, V, V)", ["sets"]),
    "@CHARTCONTOUR(": ("@CHARTCONTOUR( 'T', 'X', 'Y', 'L', V, V, V)", ["sets"]),
    "@CHARTCURVE(": ("@CHARTCURVE( 'T', 'X', 'Y', 'L', V, V)", ["sets"]),
    "@CHARTHISTO(": ("@CHARTHISTO( 'T', 'X', 'Y', 'L', 2, V)", ["sets"]),
    "@CHARTLINE(": ("@CHARTLINE( 'T', 'X', 'Y', 'L', V)", ["sets"]),
    "@CHARTNETARC(": ("@CHARTNETARC( 'T', 'X', 'Y', 'L', V, V, V, V)", ["sets"]),
    "@CHARTNETNODE(": ("@CHARTNETNODE( 'T', 'X', 'Y', 'L', V, V, V, V)", ["sets"]),
    "@CHARTPIE(": ("@CHARTPIE( 'T', 'L', V)", ["sets"]),
    "@CHARTRADAR(": ("@CHARTRADAR( 'T', 'L', V)", ["sets"]),
    "@CHARTSCATTER(": ("@CHARTSCATTER( 'T', 'X', 'Y', 'L', V, V)", ["sets"]),
    "@CHARTSURFACE(": ("@CHARTSURFACE( 'T', 'X', 'Y', 'Z', 'L', V, V, V)", ["sets"]),
    "@CHARTPCURVE(": ("@CHARTPCURVE( 'T', 'X', 'Y', LINE, XL, 0, 1, 'L', YL)", ["proc"]),
    "@CHARTPCONTOUR(": ("@CHARTPCONTOUR( 'T', 'X', 'Y', LINE, XL, 0, 1, YL, 0, 1, 'L', YL)", ["proc"]),
    "@CHARTPSURFACE(": ("@CHARTPSURFACE( 'T', 'X', 'Y', 'Z', LINE, XL, 0, 1, YL, 0, 1, 'L', YL)", ["proc"]),
    "@CHARTTORNADO(": ("@CHARTTORNADO( 'T', 'X', 'Y', 5, 'H', V, 'L', V)", ["sets"]),
    "@CHARTSPACETIME(": ("@CHARTSPACETIME( 'T', 'X', 'Y', 'L', V, V, V, V)", ["sets"]),
    "@CHARTSVBAR(": ("@CHARTSVBAR( 'T', 'X', 'Y', A)", ["sets"]),
    "@CHARTSHBAR(": ("@CHARTSHBAR( 'T', 'X', 'Y', A)", ["sets"]),
    "@CHARTGANTT(": ("@CHARTGANTT( 'T', 'X', 'Y', V, V)", ["sets"]),
    "@INTEGRAL(": ("@INTEGRAL( LINE, XL, 0, 1, YL)", ["proc"]),
    "@POSD(": ("@POSD( A)", ["sets"]),
    "@RCMD(": ("@RCMD( 'x <- 1')", []),
    "@SOLVERLOG(": ("@SOLVERLOG( 'nest.log')", []),
}


# The distribution functions: their parameters, then the point x of the
# density and the cumulative function; the inverse takes a probability.
DISTRIBUTIONS = {
    "BETA": ("2, 3", "0.4"), "CACY": ("0, 1", "0.5"), "CHIS": ("2", "1.5"), "EXPO": ("2", "0.5"),
    "FDST": ("3, 4", "1.5"), "GAMM": ("2, 1.5", "1"), "GMBL": ("0, 1", "0.5"), "LAPL": ("0, 1", "0.5"),
    "LGST": ("0, 1", "0.5"), "LOGN": ("0, 1", "1.5"), "NORM": ("0, 1", "0.7"), "PRTO": ("1, 3", "1.5"),
    "STUT": ("3", "0.5"), "TRIA": ("0, 2, 1", "0.5"), "UNIF": ("0, 2", "0.5"), "WEIB": ("2, 1.5", "1"),
    "BINO": ("10, 0.5", "4"), "GEOM": ("0.5", "2"), "HYPG": ("10, 4, 3", "1"), "LOGR": ("0.5", "2"),
    "NEGB": ("3, 0.5", "2"), "POIS": ("2", "3"), "BTBN": ("10, 2, 3", "4"), "SMST": ("2", "0.7"),
}
for _name, (_params, _x) in DISTRIBUTIONS.items():
    CALLS[f"@P{_name}PDF("] = (f"@P{_name}PDF( {_params}, {_x})", [])
    CALLS[f"@P{_name}CDF("] = (f"@P{_name}CDF( {_params}, {_x})", [])
    CALLS[f"@P{_name}INV("] = (f"@P{_name}INV( {_params}, 0.3)", [])


def function_tokens():
    """The "@" tokens of the compiler's token table, in code order."""
    tokens = []
    with open(TOKENS, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            text = line.rstrip("\n").split("\t")[1]
            if text.startswith("@"):
                tokens.append(text)
    return tokens


def model(name, place, setups, body):
    """One model that compiles and runs one place of one function."""
    lines = [f"! {name} {place}", "MODEL:"]
    for s in setups:
        lines += SETUPS[s]
    return lines + body + ["END", "GO"]


def models_for(token, call, setups):
    name = token.rstrip("(")
    varying = token in VARYING
    first = [CALC_FIRST[s] for s in setups if s in CALC_FIRST]

    def calc(place, statements, shown):
        # A value that differs from run to run is not shown, only that the
        # statement ran.
        show = f"@WRITE( '{name} {place} ran', @NEWLINE( 1));" if varying else \
            f"@WRITE( '{name} {place} ', {shown}, @NEWLINE( 1));"
        return model(name, place, setups, ["CALC:"] + first + statements + [show, "ENDCALC"])

    def row(place, rows):
        shown = f"'{name} {place} ran'" if varying else f"'{name} {place} ', X"
        return model(name, place, setups, rows + [f"DATA: @TEXT() = @WRITE( {shown}, @NEWLINE( 1)); ENDDATA"])

    # The call stands first in @WRITE(, so that it is read where the first
    # argument of any function is; @SMAX( takes it first and after a comma.
    if varying:
        write = model(name, "write", setups, ["CALC:"] + first + [
            "@DIVERT( 'nest.txt');", f"@WRITE( {call}, @NEWLINE( 1));", "@DIVERT();",
            f"@WRITE( '{name} write ran', @NEWLINE( 1));", "ENDCALC"])
    else:
        write = model(name, "write", setups, ["CALC:"] + first + [
            f"@WRITE( '{name} write ');", f"@WRITE( {call}, @NEWLINE( 1));", "ENDCALC"])
    out = write + ([ANSWERS[token]] if token in ANSWERS else [])
    out += calc("abs", [f"Z = @ABS( {call});"], "Z")
    out += calc("smax", [f"Z = @SMAX( {call}, {call});"], "Z")
    out += row("row abs", [f"X = @ABS( {call});"])
    out += row("row smax", ["@FREE( X);", f"X = @SMAX( {call}, {call});"])
    return out


def render():
    tokens = function_tokens()
    missing = [t for t in tokens if t not in CALLS]
    extra = [t for t in CALLS if t not in tokens]
    if missing or extra:
        sys.exit(f"gen_function_nesting: no call for {missing}; no token for {extra}")
    lines = [
        "! Generated by tools/gen_function_nesting.py from engine/compiler/data/tokens.tsv.",
        "! Do not edit: change the script and run it.",
        "!",
        "! Every @function as the direct argument of @WRITE, @ABS and @SMAX, in a CALC",
        "! section and in a model row, each place in a model of its own. A function",
        "! that returns a value shows it; one that returns none, or is not allowed in",
        "! the place, shows the numbered message that refuses it.",
        "SET TERSEO 2",
    ]
    for token in tokens:
        call, setups = CALLS[token]
        parameter = PARAMETERS.get(token)
        if parameter:
            lines.append(f"SET {parameter[0]} {parameter[1]}")
        lines += models_for(token, call, setups)
        if parameter:
            lines.append(f"SET {parameter[0]} {parameter[2]}")
    lines.append("QUIT")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    emit({CASE: render()}, "gen_function_nesting.py")
