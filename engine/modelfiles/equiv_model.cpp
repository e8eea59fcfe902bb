// The equivalent-model generator (see equiv_model.h).
#include "engine/modelfiles/equiv_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/compiler/model_title.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Fails with a status and its message.
struct Failure {
    // Passed out unchanged as the status of GENERATE_EQUIV_MODEL. ERRMSH has already given the
    // message at each throw, so the catch there must not report again.
    int32_t status;
};

// Builds the whole model text in one call of run. rows_ is filled in stages: names first, then
// right-hand sides and types, then instruction ranges, and last the coefficients once they are
// transposed to rows. Statements and declarations go through b_, and an error at any stage leaves
// by throwing Failure.
class Generator {
public:
    Generator(WORKWORD* work, PRXTYPE& st, ModelTextBuilder& b) : work_(work), st_(st), b_(b) {}
    // Runs during a throw as well, so the instruction arrays are released however run ends. One or
    // both handles may still be 0 then.
    ~Generator() {
        FREE_HEAP_ARRAY(code_);
        FREE_HEAP_ARRAY(constants_);
    }

    void run(bool from_import, int32_t scenario, std::vector<std::string>* column_names) {
        // The progress value takes 1, 2, 3, 6, 7 and 11, measured against the 14 steps announced
        // by GENERATE_EQUIV_MODEL.
        int32_t step = 1;
        host().KSBUPDT(&step);
        int nvars = 0, nrows = 0, nnz = 0, qnz = 0, cnz = 0, nlnz = 0, nlobj = 0, nlrows = 0, nlvars = 0, nint = 0;
        if (W_KSgetDimensions(&st_.KSMODEL, &nvars, &nrows, &nnz, &qnz, &cnz, &nlnz, &nlobj, &nlrows, &nlvars, &nint) != 0)
            throw extract_failure();
        PackedNameList variables;
        std::string title, objective_name = "ROBJ";
        // With generic names the title stays empty, so no TITLE statement is written, and the
        // objective keeps the name ROBJ.
        if (st_.RCMPSN != 0) {
            MAKE_GENERIC_NAMES(nvars, variables, 'C');
            MAKE_GENERIC_NAMES(nrows, rows_.row_names, 'R');
        } else {
            read_names(nvars, nrows, title, objective_name, variables);
            if (st_.NSTAGES >= 0) scenario_names(scenario, title, variables, nrows);
        }
        // Linear data, made 1-based.
        int sense = 1;
        double constant = 0.0;
        std::vector<double> objective(nvars + 1), lower(nvars + 1), upper(nvars + 1);
        rows_.rhs.assign(nrows + 1, 0.0);
        rows_.types.assign(nrows + 1, 'E');
        std::vector<int> starts(nvars + 1), lengths(nvars + 1), indices(nnz + 1);
        std::vector<double> values(nnz + 1);
        if (W_KSgetLPData(&st_.KSMODEL, &sense, &constant, objective.data(), rows_.rhs.data(), rows_.types.data(),
                          starts.data(), lengths.data(), values.data(), indices.data(), lower.data(), upper.data()) != 0)
            throw extract_failure();
        std::vector<int32_t> ends(std::max(nvars, 1));
        // End offsets are exclusive: a column that starts at 4 with 3 entries ends at 7. The
        // starts are not passed on, so the transposition relies on the ends alone.
        for (int j = 0; j < nvars; ++j) ends[j] = starts[j] + lengths[j];
        std::vector<int32_t> row_of(std::max(nnz, 1));
        // Row numbers change from the library's count from 0 to the text's count from 1.
        for (int p = 0; p < nnz; ++p) row_of[p] = indices[p] + 1;
        step = 2;
        host().KSBUPDT(&step);
        int32_t patched_vars = 0, patched_rows = 0;
        if (st_.RCMPSN != 1) {
            MAKE_NAMES_LEGAL(variables, patched_vars);
            MAKE_NAMES_LEGAL(rows_.row_names, patched_rows);
        }
        step = 3;
        host().KSBUPDT(&step);
        PackedNameList objective_names;
        objective_names.add(objective_name.substr(0, 256));
        int32_t patched_objective = 0;
        MAKE_NAMES_LEGAL(objective_names, patched_objective);
        patched_rows += patched_objective;
        // Variables and rows share one name space in a model: names that
        // collide get a numbered suffix, so that the text compiles.
        std::unordered_set<std::string> taken;
        // The three calls share one set and their order matters: variable names are entered before
        // the rows, and both before the objective. Legalizing has to come first, since it can make
        // two different names equal.
        patched_vars += MAKE_NAMES_DISTINCT(variables, taken);
        patched_rows += MAKE_NAMES_DISTINCT(rows_.row_names, taken);
        if (!objective_names.name(1).empty()) patched_rows += MAKE_NAMES_DISTINCT(objective_names, taken);
        // Handed out after the last renaming, so the caller gets the names as they stand in the
        // text. They are appended; entries already in the vector stay.
        if (column_names != nullptr)
            for (int32_t j = 1; j <= variables.count(); ++j) column_names->push_back(variables.name(j));

        // For a purely linear model code_ stays 0, and the row loop then treats no row as
        // nonlinear.
        if (nlnz > 0 || nlobj > 0) read_instructions(nrows);
        line("MODEL:");
        title_statement(title);

        // The objective as a one-row statement.
        EquivRows obj;
        // The objective is passed dense: columns 1 to nvars with their coefficients, zeros
        // included, and one row end at nvars.
        obj.values.assign(objective.begin(), objective.begin() + nvars);
        for (int j = 1; j <= nvars; ++j) obj.columns.push_back(j);
        obj.ends.push_back(nvars);
        obj.row_names = objective_names;
        // The type field carries the direction for this row: '-' for sense 1, '+' otherwise. The
        // constant term travels in rhs.
        obj.types.push_back(sense == 1 ? '-' : '+');
        obj.rhs.push_back(constant);
        obj.code_begins.push_back(objective_begin_);
        obj.code_lengths.push_back(objective_length_);
        write_statement(nlobj > 0, 1, true, obj, variables);
        step += 3;
        host().KSBUPDT(&step);

        // Drops the spare element, so that values and row_of have equal length for the
        // transposition.
        values.resize(std::max(nnz, 1));
        // Works in place: the arrays go in ordered by column and come out ordered by row. An entry
        // of row 5 in column 2 has 5 in row_of before the call and 2 after it, which is why row_of
        // becomes rows_.columns below.
        TRANSPOSE_TO_ROWS(values, ends, row_of, nrows, nvars);
        rows_.values = std::move(values);
        rows_.ends = std::move(ends);
        rows_.columns = std::move(row_of);
        ++step;
        host().KSBUPDT(&step);
        int cones = 0;
        library(W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_CONES, &cones), "KSgetInfo");
        // Cones are numbered after the rows: with 10 rows and 2 cones, i runs to 12. Numbers 11
        // and 12 have no entry in rows_.types and no constraint data, so both tests below check i
        // <= nrows first.
        for (int i = 1; i <= nrows + cones; ++i) {
            bool nonlinear = false;
            if (i <= nrows) {
                char type = 0, mark = 0;
                double rhs = 0;
                library(W_KSgetConstraintDatai(&st_.KSMODEL, i - 1, &type, &mark, &rhs), "KSgetConstraintDatai");
                nonlinear = mark != 0 && code_ != 0;
            }
            // Splitting is for linear ranged rows. A nonlinear one goes to WRITE_EQUIV_ROWS whole,
            // still with type 'R'.
            if (i <= nrows && rows_.types[i - 1] == 'R' && !nonlinear) {
                ranged_row(i, variables);
            } else {
                write_statement(nonlinear, i, false, rows_, variables);
            }
            host().WINDOZ();
        }
        step += 4;
        host().KSBUPDT(&step);
        std::vector<char> types(std::max(nvars, 1));
        if (W_KSgetVarType(&st_.KSMODEL, types.data()) != 0) throw extract_failure();
        int32_t s = 0;
        WRITE_INTEGER_DECLS(work_, st_, nvars, types, variables, b_, s);
        // False because the integer and bound writers make no library calls, so any failure of
        // theirs is reported as lack of memory.
        declaration_status(s, false);
        WRITE_BOUND_DECLS(work_, st_, nvars, lower, upper, variables, b_, s);
        declaration_status(s, false);
        WRITE_SEMICONT_DECLS(work_, st_, variables, b_, s);
        declaration_status(s, true);
        WRITE_SET_DECLS(work_, st_, variables, b_, s);
        declaration_status(s, true);
        line("END");
        // A notice, not a failure: the text is complete and the status stays 0. The two counts
        // must be stored before ERRMSH is called, as it takes no arguments for them.
        if (from_import && (patched_vars > 0 || patched_rows > 0)) {
            st_.ERRIA1 = patched_vars;
            st_.ERRIA2 = patched_rows;
            ERRMSH(work_, st_, ERR_MODEL_TRANSLATOR_HAD_PATCH);
        }
    }

private:
    // Gives the message and returns the Failure instead of throwing it, so the throw stays visible
    // at the call.
    Failure extract_failure() {
        ERRMSH(work_, st_, ERR_ERROR_EXTRACTING_DATA_MODEL);
        return Failure{2};
    }
    Failure memory_failure() {
        ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        return Failure{5};
    }
    // Returns quietly on code 0. Otherwise the code and function name are stored before ERRMSH,
    // which has no other way to receive them.
    void library(int rc, const char* function) {
        if (rc == 0) return;
        st_.ERRIA1 = rc;
        SET_ERRTXT(st_, function);
        ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
        throw Failure{6};
    }

    void read_names(int nvars, int nrows, std::string& title, std::string& objective_name, PackedNameList& variables) {
        int vlen = 0, rlen = 0;
        // The total name lengths are needed first, to size the text buffers that GET_ALL_NAMES
        // fills.
        if (W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_VARIABLE_NAME_LENGTH, &vlen) != 0 ||
            W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_ROW_NAME_LENGTH, &rlen) != 0)
            throw extract_failure();
        std::vector<char> vtext(vlen + 1), rtext(rlen + 1);
        std::vector<int> vends(nvars + 1), rends(nrows + 1);
        // The right-hand side, range and bound names are received because the call delivers them;
        // just the title and objective name are used afterwards.
        char t[1024] = {0}, o[1024] = {0}, rhs[1024] = {0}, range[1024] = {0}, bound[1024] = {0};
        if (GET_ALL_NAMES(&st_.KSMODEL, t, o, rhs, range, bound, rends.data(), rtext.data(), vends.data(),
                          vtext.data()) != 0)
            throw extract_failure();
        title = t;
        objective_name = o;
        auto unpack = [](const std::vector<char>& text, const std::vector<int>& ends, int n, PackedNameList& list) {
            list = PackedNameList{};
            // The last end offset is the total text length: names X and COST give the text XCOST
            // with ends 1 and 5. With no names, ends[n - 1] would lie before the array, hence the
            // test.
            list.text.assign(text.data(), n > 0 ? static_cast<size_t>(ends[n - 1]) : 0);
            for (int i = 0; i < n; ++i) list.ends.push_back(ends[i]);
        };
        unpack(vtext, vends, nvars, variables);
        unpack(rtext, rends, nrows, rows_.row_names);
    }

    // A stochastic model's scenario title and renumbered names.
    void scenario_names(int32_t scenario, std::string& title, PackedNameList& variables, int nrows) {
        // For scenario 0 or below the title read from the library stays.
        if (scenario > 0) {
            std::string base = MODEL_TITLE_TEXT(work_, st_).substr(0, 255);
            if (!base.empty() && base.size() <= 243) base += " - ";
            // The limit keeps the number whole: at most 235 characters, 9 for the word and its
            // blank, and 10 digits make 254, within the cut at 255. An empty base gives just the
            // scenario part, without a dash.
            if (base.size() < 236) base += "Scenario " + std::to_string(std::abs(scenario));
            title = base.substr(0, 255);
        }
        // Kept for undoing: the variables are renumbered before the rows, and whether their change
        // may stand is known only after the rows are done.
        const PackedNameList saved = variables;
        // Decimal digits of n, with 1 for anything below 1: 9 gives 1, 10 gives 2, and 250 gives
        // 2.39 cut to 2, plus 1, so 3.
        auto digits = [](int n) { return n < 1 ? 1 : static_cast<int32_t>(std::log10(static_cast<double>(n))) + 1; };
        RENUMBER_NAME_SUFFIXES(st_, variables, digits(st_.NSCEN));
        const PackedNameList rows_before = rows_.row_names;
        RENUMBER_NAME_SUFFIXES(st_, rows_.row_names, digits(nrows));
        // Both lists are renumbered or neither.
        if (rows_.row_names.text == rows_before.text && variables.text != saved.text) variables = saved;
    }

    void read_instructions(int nrows) {
        int words = 0, constants = 0;
        library(W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_INSTRUCTION_WORDS, &words), "KSgetInfo");
        library(W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_INSTRUCTION_CONSTANTS, &constants), "KSgetInfo");
        // At least one element is requested, so a model without constants still gets an array.
        int32_t n = std::max(words, 1), failed = 0;
        ALLOC_HEAP_ARRAY(BLKINT, n, code_, failed);
        // The second array is tried only if the first was obtained; one check afterwards covers
        // both, and the destructor releases whatever was allocated.
        if (failed == 0) {
            n = std::max(constants, 1);
            ALLOC_HEAP_ARRAY(BLKREAL8, n, constants_, failed);
        }
        if (failed != 0) throw memory_failure();
        // Sized before the library call, which writes through the data pointers. Rows without
        // instructions keep begin 0 and length 0 until it does.
        rows_.code_begins.assign(std::max(nrows, 1), 0);
        rows_.code_lengths.assign(std::max(nrows, 1), 0);
        library(W_KSgetInstruct(&st_.KSMODEL, code_, constants_, &objective_begin_, &objective_length_,
                                rows_.code_begins.data(), rows_.code_lengths.data()),
                "KSgetInstruct");
        if (st_.TRACELV > 2) trace(nrows, constants);
    }

    void trace(int nrows, int constants) {
        auto put = [&](const std::string& text) {
            WRITE_LINE(st_, st_.OUTUNIT, text.c_str(), static_cast<int32_t>(text.size()));
        };
        put(" CONSTANT LIST: ");
        const auto* c = reinterpret_cast<const double*>(constants_);
        for (int k = 1; k <= constants; ++k) put(ListLine().text("   ").integer(k).text(". ").real(c[k - 1]).str());
        const auto* w = reinterpret_cast<const int32_t*>(code_);
        for (int i = 1; i <= nrows; ++i) {
            // code_begins counts words from 0 while p counts from 1: with begin 40, p = 1 shows
            // word 40.
            put(" BEGIN I-LIST: " + std::to_string(i));
            for (int p = 1; p <= rows_.code_lengths[i - 1]; ++p)
                put("   " + std::to_string(p) + ". " + std::to_string(w[rows_.code_begins[i - 1] + p - 1]));
        }
    }

    // Used for MODEL:, TITLE and END, which must stand on lines of their own. Any failure to end
    // the line is reported as lack of memory.
    void line(const std::string& text) {
        int32_t s = 0;
        APPEND_TO_LINE(st_, b_, text);
        FLUSH_TEXT_LINE(work_, st_, st_.LINLEN + 1, b_, true, s);
        if (s != 0) throw memory_failure();
    }

    // The title stays on one line no longer than the other generated lines:
    // the compiler reads a title from one line only, and LOOK and SAVE show
    // lines up to that width, so a longer title is cut rather than wrapped.
    void title_statement(std::string title) {
        // A semicolon inside the title would end the TITLE statement early. Blanking comes before
        // the trimming below, so a title made up of just these characters vanishes and no
        // statement is written.
        for (char& ch : title)
            if (ch == '(' || ch == ')' || ch == ',' || ch == ';') ch = ' ';
        // TITLE, its blank and the semicolon take 7 characters, and 9 leaves two spare: at a width
        // of 80 the title is cut to 71 and the line has 78. The floor of 1 keeps the size positive
        // for very small widths.
        title.resize(std::min(title.size(), static_cast<size_t>(std::max(GENERATED_LINE_WIDTH(st_) - 9, 1))));
        while (!title.empty() && title.back() == ' ') title.pop_back();
        if (title.empty()) return;
        line("TITLE " + title + ";");
    }

    void write_statement(bool nonlinear, int32_t row, bool objective, const EquivRows& rows,
                         const PackedNameList& variables) {
        int32_t s = 0;
        WRITE_EQUIV_ROWS(work_, st_, nonlinear, row, objective, rows, variables, b_, code_, constants_, s);
        // The row writer's status numbers are not those of the generator: 1 becomes 5, 2 becomes
        // 6, 3 stays 3, 4 becomes 1, and any other nonzero value becomes 7.
        switch (s) {
            case 0: return;
            case 1: throw memory_failure();
            case 2: ERRMSH(work_, st_, ERR_KORVA_API_ERROR); throw Failure{6};
            case 3: ERRMSH(work_, st_, ERR_UNSUPPORTED_MPI_INSTRUCTION_CODE); throw Failure{3};
            case 4: ERRMSH(work_, st_, ERR_NOT_ENOUGH_VIRTUAL_SYSTEM); throw Failure{1};
            default: ERRMSH(work_, st_, ERR_STACK_OVERFLOW_EXPRESSION_TOO); throw Failure{7};
        }
    }

    // A ranged row (lower <= row <= upper) is written as two statements: the
    // named one with its upper bound, an unnamed one with its lower bound.
    void ranged_row(int32_t i, const PackedNameList& variables) {
        double lower = 0, upper = 0;
        library(W_KSgetConstraintRange(&st_.KSMODEL, i - 1, &lower, &upper), "KSgetConstraintRange");
        // The row's own entries are changed in place to describe each half in turn. For a range of
        // 2 to 8 the first statement has type 'L' and 8, the second type 'G' and 2.
        rows_.types[i - 1] = 'L';
        rows_.rhs[i - 1] = upper;
        write_statement(false, i, false, rows_, variables);
        rows_.types[i - 1] = 'G';
        rows_.rhs[i - 1] = lower;
        // Must be reset right after the second statement, since rows_ is shared by the rows that
        // follow and they would lose their names too.
        rows_.unnamed = true;
        write_statement(false, i, false, rows_, variables);
        rows_.unnamed = false;
        rows_.types[i - 1] = 'R';
    }

    // A declaration writer's status: 1 (or any failure of the two that use no
    // library) is a lack of memory, 2 a library failure.
    void declaration_status(int32_t s, bool library_possible) {
        if (s == 1 || (s != 0 && !library_possible)) throw memory_failure();
        // The writer has already stored the library's code and function name with SET_ERROR_TEXT,
        // so only the message is given here.
        if (s == 2) {
            ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
            throw Failure{6};
        }
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    ModelTextBuilder& b_;
    EquivRows rows_;
    // Heap array handles, 0 until read_instructions has run. A code_ of 0 therefore also tells run
    // that there are no instruction lists.
    intptr_t code_ = 0, constants_ = 0;
    // Position and length of the objective's instructions within code_; both stay 0 for a linear
    // model.
    int objective_begin_ = 0, objective_length_ = 0;
};

}  // namespace

void GENERATE_EQUIV_MODEL(WORKWORD* work, PRXTYPE& st, int32_t& line_count, BLOCK_HANDLE& line_ends,
                          BLOCK_HANDLE& text, int32_t from_import, int32_t scenario, int32_t& status,
                          std::vector<std::string>* column_names) {
    line_count = 0;
    const int32_t steps = 14;
    host().KSBPOST(&st, &steps, " Generating PRAXO equivalent ...");
    ModelTextBuilder b;
    // The builder starts from the caller's blocks and works on its own copies of the handles until
    // they are copied back at the end.
    b.text = text;
    b.ends = line_ends;
    status = 0;
    try {
        // Created inside the try block, so its destructor has released the instruction arrays
        // before the catch sets the status.
        Generator g(work, st, b);
        g.run(from_import != 0, scenario, column_names);
    } catch (const Failure& f) {
        status = f.status;
    }
    // Copied back after a Failure too, because the caller owns the blocks under whatever handles
    // the builder now has. line_count is then the number of lines built so far, so status must be
    // checked before the text is used.
    text = b.text;
    line_ends = b.ends;
    line_count = b.lines;
    host().KSBREMV();
}
