// VECTOR: the loaded linear model as a vectorized model text (columns,
// rows and nonzeros as data, five fixed statements over them).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_title.h"
#include "engine/generator/model_handoff.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/row_text.h"
#include "engine/solver/derived_models.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Bytes given to the library for one column or row name, including the closing zero.
constexpr int32_t kNameRoom = 4096;

// Writes the model text to OUTUNIT straight from the library's data. run() checks that the model
// is linear and write() emits the sections in order; a failing library call gives its message and
// stops the writing, leaving the lines already written.
class VectorWriter {
public:
    VectorWriter(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}

    bool run() {
        if (st_.KSMODEL == 0) return false;
        int u[8] = {};
        if (!call(W_KSgetDimensions(&st_.KSMODEL, &n_, &m_, &nz_, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6]),
                  "KSgetDimensions"))
            return false;
        // Only a purely linear model (no quadratic or nonlinear entry) is written.
        if ((n_ == 0 && m_ == 0) || u[0] != 0 || u[2] != 0 || u[3] != 0) return false;
        // One step per column, per row and per column again for the nonzeros. With 3 columns and 2
        // rows the total is 8, and step() reports 1 to 8.
        int32_t total = m_ + 2 * n_;
        host().KSBPOST(&st_, &total, " Generating vectorized equivalent...");
        // The result is held so that the progress box is removed after a failure as well.
        const bool done = write();
        host().KSBREMV();
        return done;
    }

private:
    // Turns a library code into a message and a bool, so that calls can be chained with || and the
    // first failure stops the rest.
    bool call(int code, const char* function) {
        if (code == 0) return true;
        SET_ERROR_TEXT(st_, code, function);
        ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
        return false;
    }
    void line(const std::string& text) {
        const std::string record = " " + text;
        WRITE_LINE(st_, st_.OUTUNIT, record.data(), static_cast<int32_t>(record.size()));
    }
    void blank() { WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1); }
    // Reports the current position first and then advances it, which is why progress_ starts at 1.
    void step() { host().KSBUPDT(&progress_), ++progress_; }
    static std::string number(double x) {
        char buffer[40];
        FORMAT_REAL_16G(x, buffer);
        return buffer;
    }
    // The buffer has two characters more than the name while MAKE_LEGAL_NAME fills it, then is cut
    // back to the name's own length. Columns and rows both pass through here, so a name in the
    // NONZ data is spelled as in the COL or ROW data.
    static std::string legal(const char* name) {
        int32_t length = static_cast<int32_t>(std::strlen(name));
        std::string out(static_cast<size_t>(length) + 2, ' ');
        MAKE_LEGAL_NAME(name, out.data(), length);
        out.resize(static_cast<size_t>(length));
        return out;
    }
    bool column_name(int j, std::string& name) {
        std::vector<char> buffer(kNameRoom, '\0');
        if (!call(W_KSgetVariableNamej(&st_.KSMODEL, j, buffer.data()), "KSgetVariableNameJ")) return false;
        name = legal(buffer.data());
        return true;
    }
    bool row_name(int i, std::string& name) {
        std::vector<char> buffer(kNameRoom, '\0');
        if (!call(W_KSgetConstraintNamei(&st_.KSMODEL, i, buffer.data()), "KSgetConstraintNameI")) return false;
        name = legal(buffer.data());
        return true;
    }

    bool write() {
        blank();
        line("MODEL:");
        PRINT_TITLE(work_, st_, st_.OUTUNIT, TITLE_FORM_STATEMENT);
        blank();
        for (const char* t : {" SETS:", "    COL: OBJ, SLB, SUB, TYPEC, X;", "    ROW: RHS, TYPER;",
                              "    NONZ( ROW, COL): COEF;", " ENDSETS"})
            line(t);
        blank();
        line(" DATA:");
        line("    COL, OBJ, SLB, SUB, TYPEC =");
        int32_t status = 0;
        // Names must be loaded before the first column_name or row_name call below. Status 1 is
        // lack of memory and 2 a library error, and both end the writing.
        LOADNAMES(work_, st_, st_.RCMPSN, status);
        if (status == 1) {
            SET_ERRTXT(st_, "KSloadNames");
            ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
            return false;
        }
        if (status == 2) {
            SET_ERRTXT(st_, "KSloadNames");
            ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
            return false;
        }
        const size_t n = static_cast<size_t>(n_), m = static_cast<size_t>(m_);
        int sense = 0;
        double constant = 0.0;
        {
            // The extra element keeps the arrays from being empty when the model has no columns.
            std::vector<double> objective(n + 1), lower(n + 1), upper(n + 1);
            std::vector<char> types(n + 1, 'C');
            if (!call(W_KSgetLPData_OBJ(&st_.KSMODEL, &sense, &constant, objective.data()), "KSgetLPData") ||
                !call(W_KSgetLPData_BOUNDS(&st_.KSMODEL, lower.data(), upper.data()), "KSgetLPData") ||
                !call(W_KSgetVarType(&st_.KSMODEL, types.data()), "KSgetVarType"))
                return false;
            for (int j = 0; j < n_; ++j) {
                std::string name;
                if (!column_name(j, name)) return false;
                const char t = types[static_cast<size_t>(j)];
                const std::string code = t == 'C' ? "3" : t == 'B' ? "1" : t == 'I' ? "2" : std::string(1, t);
                line("       " + name + ", " + number(objective[static_cast<size_t>(j)]) + ", " +
                     number(lower[static_cast<size_t>(j)]) + ", " + number(upper[static_cast<size_t>(j)]) + ", " +
                     code);
                step();
            }
        }
        line("    ;");
        blank();
        line("    ROW, RHS, TYPER =");
        {
            std::vector<double> rhs(m + 1);
            std::vector<char> types(m + 1, 'E');
            if (!call(W_KSgetLPData_RHS(&st_.KSMODEL, rhs.data()), "KSgetLPData") ||
                !call(W_KSgetLPData_CONTYPES(&st_.KSMODEL, types.data()), "KSgetLPData"))
                return false;
            for (int i = 0; i < m_; ++i) {
                const char t = types[static_cast<size_t>(i)];
                // A free row belongs to no constraint block: it is left out.
                if (t != 'L' && t != 'E' && t != 'G') {
                    // A row left out still counts as a step, so the progress reaches its total.
                    step();
                    continue;
                }
                std::string name;
                if (!row_name(i, name)) return false;
                // The sign of the code selects the constraint block: 1 goes to the <= block, 0 to
                // the = block and -1 to the >= block.
                line("       " + name + ", " + number(rhs[static_cast<size_t>(i)]) + ", " +
                     (t == 'L' ? "1 " : t == 'E' ? "0 " : "-1"));
                step();
            }
            // Kept beyond this scope because the nonzeros must skip the same rows; otherwise NONZ
            // would name a ROW member that was never listed.
            free_rows_.assign(m + 1, false);
            for (size_t i = 0; i < m; ++i) free_rows_[i] = types[i] != 'L' && types[i] != 'E' && types[i] != 'G';
        }
        line("    ;");
        blank();
        line("    NONZ, COEF =");
        {
            // Column starts need n + 1 places, as column j owns the entries from starts[j] up to
            // but not including starts[j + 1]. With starts 0, 2, 5 the second column has entries
            // 2, 3 and 4.
            std::vector<int> starts(n + 1, 0), rows(static_cast<size_t>(nz_) + 1, 0);
            std::vector<double> values(static_cast<size_t>(nz_) + 1, 0.0);
            if (!call(W_KSgetLPData_MATRIX(&st_.KSMODEL, starts.data(), rows.data(), values.data()), "KSgetLPData"))
                return false;
            for (int j = 0; j < n_; ++j) {
                std::string column;
                if (!column_name(j, column)) return false;
                const int from = j == 0 ? 0 : starts[static_cast<size_t>(j)];
                for (int k = from; k < starts[static_cast<size_t>(j) + 1]; ++k) {
                    const int i = rows[static_cast<size_t>(k)];
                    // The range test guards the lookup in free_rows_, which has no entry for a
                    // negative index.
                    if (i >= 0 && i < m_ && free_rows_[static_cast<size_t>(i)]) continue;
                    std::string row;
                    if (!row_name(i, row)) return false;
                    line("       " + row + ", " + column + ", " + number(values[static_cast<size_t>(k)]));
                }
                step();
            }
        }
        line("    ;");
        line(" ENDDATA");
        blank();
        // Sense 1 is minimise and -1 maximise; with another value no objective line is written.
        if (sense == 1) line(" MIN = @SUM( COL( J): OBJ( J) * X( J));");
        else if (sense == -1) line(" MAX = @SUM( COL( J): OBJ( J) * X( J));");
        blank();
        // These statements refer to the data only by set and attribute names, so the names must
        // agree with the SETS section above. The integer block takes type codes 1 and 2, and the
        // last block gives each column its bounds.
        const char* blocks[][3] = {
            {" @FOR( ROW( I) | TYPER( I) #GT# 0:", "    @SUM( NONZ( I, J): COEF( I, J) * X( J)) <= RHS( I)", " );"},
            {" @FOR( ROW( I) | TYPER( I) #EQ# 0:", "    @SUM( NONZ( I, J): COEF( I, J) * X( J)) = RHS( I)", " );"},
            {" @FOR( ROW( I) | TYPER( I) #LT# 0:", "    @SUM( NONZ( I, J): COEF( I, J) * X( J)) >= RHS( I)", " );"},
            {" @FOR( COL( J) | TYPEC( J) #LT# 3:", "    @GIN( X( J))", " );"},
            {" @FOR( COL( J):", "    @BND( SLB( J), X( J), SUB( J))", " );"},
        };
        for (auto& b : blocks) {
            for (const char* t : b) line(t);
            blank();
        }
        line("END");
        host().PRINTB();
        return true;
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    int n_ = 0, m_ = 0, nz_ = 0;
    int32_t progress_ = 1;
    // True for a row left out of the ROW data; filled by the row pass before the nonzero pass
    // reads it.
    std::vector<bool> free_rows_;
};

}  // namespace

// Turns the writer's bool into the engine's logical values; LFALSE covers a missing model, one
// that is not linear or is empty, and a failed library call.
int32_t GENERATE_VECTOR_MODEL(WORKWORD* work, PRXTYPE& st) {
    VectorWriter writer(work, st);
    return writer.run() ? LTRUE : LFALSE;
}
