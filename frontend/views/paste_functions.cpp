/*
 * Holds a fixed table of call templates grouped by topic, and turns a chosen caption into the text
 * to insert. Both names and templates are plain string literals: a bar inside a group name, as in
 * Distributions|Cumulative, is stored as it stands, and splitting it is left to whoever reads the
 * table. A template serves both as caption and as pasted text, so editing one changes both.
 */
#include "frontend/views/paste_functions.h"

const std::vector<PasteFunctionGroup>& PasteFunctionGroups() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid and later calls cost nothing. The entries point at string literals, so nobody has to
    // free them.
    static const std::vector<PasteFunctionGroup> groups = {
        {"Charting", {"@CHARTBAR( 'title', 'x_title', 'y_title', 'legend', attr)",
                      "@CHARTLINE( 'title', 'x_title', 'y_title', 'legend', attr)",
                      "@CHARTPIE( 'title', 'legend', attr)"}},
        {"Date, Time and Calendar", {"@TIME()", "@YMD2STM( year, month, day, hour, minute, second)",
                                     "@STM2YR( seconds)"}},
        {"Distributions|Cumulative", {"@PNORMCDF( mu, sigma, x)", "@PEXPOCDF( lambda, x)",
                                      "@PUNIFCDF( a, b, x)", "@PPOISCDF( lambda, x)"}},
        {"Distributions|Inverse", {"@PNORMINV( mu, sigma, p)", "@PEXPOINV( lambda, p)", "@PUNIFINV( a, b, p)"}},
        {"Distributions|PDF", {"@PNORMPDF( mu, sigma, x)", "@PEXPOPDF( lambda, x)", "@PUNIFPDF( a, b, x)"}},
        {"External Files", {"@FILE( 'filename')", "@TEXT( 'filename')", "@OLE( 'workbook', 'range')",
                            "@ODBC( 'data_source', 'table', 'columns')", "@POINTER( index)"}},
        {"Financial", {"@FPA( rate, periods)", "@FPL( rate, periods)"}},
        {"Mathematical", {"@ABS( x)", "@EXP( x)", "@FLOOR( x)", "@LOG( x)", "@LOG10( x)", "@POW( x, y)",
                          "@SIGN( x)", "@SMAX( x1, x2, ..., xn)", "@SMIN( x1, x2, ..., xn)", "@SQR( x)",
                          "@SQRT( x)"}},
        {"Matrix", {"@DETERMINANT( matrix)", "@INVERSE( matrix)", "@TRANSPOSE( matrix)"}},
        {"Probability", {"@NORMSINV( p)", "@PSN( x)", "@PSL( x)", "@RAND( seed)"}},
        {"Programming", {"@IFC( cond: statements; @ELSE statements;)", "@WHILE( cond: statements;)",
                         "@BREAK", "@STOP( 'message')", "@PAUSE( 'message')", "@SOLVE( submodel)"}},
        {"Report", {"@WRITE( obj1[, ...objn])", "@WRITEFOR( set [| cond]: obj1[, ...objn])",
                    "@NEWLINE( n)", "@FORMAT( value, 'format')", "@DIVERT( 'file')"}},
        {"Set Handling", {"@IN( set, primitive_1_index, ...)", "@INDEX( set, primitive)",
                          "@SIZE( set)", "@WRAP( index, limit)"}},
        {"Set Looping", {"@FOR( set [| cond]: exp);", "@MAX( set [| cond]: exp)", "@MIN( set [| cond]: exp)",
                         "@PROD( set [| cond]: exp)", "@SUM( set [| cond]: exp);"}},
        {"Stochastic Programming", {"@SPSTGVAR( stage, variable)", "@SPSTGRNDV( stage, variable)",
                                    "@SPDISTNORM( mu, sigma, variable)", "@SPSAMPSIZE( stage, size)"}},
        {"Trigonometric", {"@COS( x)", "@SIN( x)", "@TAN( x)", "@ACOS( x)", "@ASIN( x)", "@ATAN( x)"}},
        {"Variable Domain", {"@BIN( variable)", "@BND( lower, variable, upper)", "@FREE( variable)",
                             "@GIN( variable)", "@SEMIC( lower, variable, upper)"}},
        {"Other", {"@IF( logical_condition, true_result, false_result)", "@WARN( 'text', logical_condition)",
                   "@USER( user_determined_arguments)"}},
    };
    return groups;
}

// The leading blank keeps the template from running into the word before it: "@ABS( x)" becomes "
// @ABS( x)". The caption is otherwise unchanged, so the semicolons that end the @FOR and @SUM
// templates are pasted too, and an empty caption gives a single blank.
std::string PasteFunctionText(const std::string& caption) { return " " + caption; }
