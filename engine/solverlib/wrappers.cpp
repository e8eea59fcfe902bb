/*
 * Routes calls to the korva library through one replaceable table of function pointers, and
 * combines several library calls where a single one does not give the wanted count, name list or
 * set. A typical counting routine asks for the dimensions or the number of terms, sizes temporary
 * arrays from the answer, has the library fill them and reduces them to one number. A nonzero
 * library code ends such a routine at once, with its count still 0. The table pointer is the only
 * state these routines share; DELETEKORVA works on the handles held in st instead.
 */
#include "engine/solverlib/wrappers.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

// ---- Entry points -----------------------------------------------------------

namespace {

// Filled by position: the same include list declares the members of KorvaEntryPoints, so each
// address lands in the member of its own name as long as both expansions read the same list.
const KorvaEntryPoints kLibraryEntryPoints = {
#define KORVA_FUNCTION(name) &::name,
#include "engine/solverlib/korva_functions.inc"
#undef KORVA_FUNCTION
};

// Holds only the address of the table, not a copy, so an installed table must stay alive until
// another one replaces it.
std::atomic<const KorvaEntryPoints*> g_entry_points{&kLibraryEntryPoints};

}  // namespace

const KorvaEntryPoints& korva_entry_points() { return *g_entry_points.load(std::memory_order_acquire); }

const KorvaEntryPoints& korva_library_entry_points() { return kLibraryEntryPoints; }

// The exchange installs the new table and yields the old one in a single step, so a caller can
// keep the result and pass it back later to restore it. Its release half pairs with the acquire
// load in korva_entry_points: a thread that sees the new pointer also sees the contents of the
// table.
const KorvaEntryPoints* set_korva_entry_points(const KorvaEntryPoints* table) {
    return g_entry_points.exchange(table != nullptr ? table : &kLibraryEntryPoints, std::memory_order_acq_rel);
}

// ---- The generated wrappers ------------------------------------------------
#include "engine/solverlib/wrappers_impl.inc"

// ---- Composite routines ------------------------------------------------------

namespace {

pKSmodel handle_of(const intptr_t* model) { return reinterpret_cast<pKSmodel>(*model); }

// A zeroed temporary array; false when it cannot be had.
template <class T>
bool make_array(std::vector<T>& array, int size) {
    try {
        // At least one element is made even for size 0 or less, so data() gives the library a real
        // address; a null there would mean that the array is not wanted.
        array.assign(size > 0 ? static_cast<size_t>(size) : 1, T{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Flags of 0-based indices below `size`, counting each index once.
class DistinctCounter {
public:
    // The count is not reset here, so each counter is meant for one init followed by its marks.
    bool init(int size) { return make_array(flags_, size); }
    void mark(int index) {
        // Indices outside the array are skipped, which lets callers pass on the library's index
        // lists unchecked.
        if (index >= 0 && static_cast<size_t>(index) < flags_.size() && flags_[index] == 0) {
            flags_[index] = 1;
            ++count_;
        }
    }
    int count() const { return count_; }

private:
    std::vector<char> flags_;
    int count_ = 0;
};

}  // namespace

int KSgetNLPConstraintCount(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int constraints = 0, nl_constraint_nz = 0, nl_objective_nz = 0;
    int rc = ks.KSgetDimensions(handle_of(model), nullptr, &constraints, nullptr, nullptr, nullptr, nullptr,
                                &nl_constraint_nz, &nl_objective_nz, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    // Without nonlinear nonzeros the count is 0 and the flags need not be fetched. A model with
    // only a nonlinear objective goes on, and its constraints are then judged by their flags.
    if (nl_constraint_nz == 0 && nl_objective_nz == 0) return 0;
    std::vector<char> flags;
    if (!make_array(flags, constraints)) return KORVA_COMPOSITE_NO_MEMORY;
    rc = ks.KSgetNLPData(handle_of(model), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         flags.data());
    if (rc != 0) return rc;
    int n = 0;
    for (int i = 0; i < constraints; ++i)
        if (flags[i] != 0) ++n;
    *count = n;
    return 0;
}

int KSgetNLPVarCount(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int variables = 0, nl_constraint_nz = 0, nl_objective_nz = 0;
    int rc = ks.KSgetDimensions(handle_of(model), &variables, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &nl_constraint_nz, &nl_objective_nz, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    if (nl_constraint_nz == 0 && nl_objective_nz == 0) return 0;
    std::vector<int> per_variable, objective_list;
    DistinctCounter seen;
    if (!make_array(per_variable, variables) || !make_array(objective_list, variables) || !seen.init(variables))
        return KORVA_COMPOSITE_NO_MEMORY;
    int objective_count = 0;
    rc = ks.KSgetNLPData(handle_of(model), nullptr, per_variable.data(), nullptr, nullptr, &objective_count,
                         objective_list.data(), nullptr, nullptr);
    if (rc != 0) return rc;
    // A variable may be nonlinear in constraints and in the objective, so both sources mark the
    // same counter. With per-variable counts 2, 0, 1 and objective list 2, 1 the marks are 0, 2,
    // 2, 1 and the result is 3.
    for (int j = 0; j < variables; ++j)
        if (per_variable[j] != 0) seen.mark(j);
    // The second bound keeps the reading inside objective_list, which has room for one entry per
    // variable.
    for (int k = 0; k < objective_count && k < variables; ++k) seen.mark(objective_list[k]);
    *count = seen.count();
    return 0;
}

int KSgetQCVarCount(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int terms = 0, variables = 0;
    int rc = ks.KSgetInfo(handle_of(model), KORVA_INFO_QUADRATIC_TERMS, &terms);
    if (rc != 0) return rc;
    if (terms == 0) return 0;
    rc = ks.KSgetInfo(handle_of(model), KORVA_INFO_VARIABLES, &variables);
    if (rc != 0) return rc;
    std::vector<int> first, second;
    DistinctCounter seen;
    if (!make_array(first, terms) || !make_array(second, terms) || !seen.init(variables))
        return KORVA_COMPOSITE_NO_MEMORY;
    rc = ks.KSgetQCData(handle_of(model), nullptr, first.data(), second.data(), nullptr);
    if (rc != 0) return rc;
    // Each term names two variables, which are the same one in a square: the terms (0,0) and (0,3)
    // give a count of 2.
    for (int t = 0; t < terms; ++t) {
        seen.mark(first[t]);
        seen.mark(second[t]);
    }
    *count = seen.count();
    return 0;
}

int KSgetQCExpressionCount(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int terms = 0;
    int rc = ks.KSgetInfo(handle_of(model), KORVA_INFO_QUADRATIC_TERMS, &terms);
    if (rc != 0) return rc;
    if (terms == 0) return 0;
    std::vector<int> rows;
    if (!make_array(rows, terms)) return KORVA_COMPOSITE_NO_MEMORY;
    rc = ks.KSgetQCData(handle_of(model), rows.data(), nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    int constraints = 0;
    rc = ks.KSgetDimensions(handle_of(model), nullptr, &constraints, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    // The objective's row -1 lands on flag 0.
    DistinctCounter seen;
    // One flag more than there are constraints, because rows are shifted up by one. Terms in rows
    // -1, 0, 0 and 2 mark flags 0, 1, 1 and 3, which makes 3 expressions.
    if (!seen.init(constraints + 1)) return KORVA_COMPOSITE_NO_MEMORY;
    for (int t = 0; t < terms; ++t) seen.mark(rows[t] + 1);
    *count = seen.count();
    return 0;
}

int KSgetObjectiveNZCount(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int variables = 0;
    int rc = ks.KSgetDimensions(handle_of(model), &variables, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    std::vector<double> objective;
    std::vector<int> nonlinear;
    DistinctCounter seen;
    if (!make_array(objective, variables) || !make_array(nonlinear, variables) || !seen.init(variables))
        return KORVA_COMPOSITE_NO_MEMORY;
    rc = ks.KSgetLPData(handle_of(model), nullptr, nullptr, objective.data(), nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    int number = 0;
    rc = ks.KSgetNLPObjectiveData(handle_of(model), &number, nonlinear.data(), nullptr);
    if (rc != 0) return rc;
    // The linear coefficients and the nonlinear list can name the same variable, so a plain sum of
    // the two would count it twice.
    for (int j = 0; j < variables; ++j)
        if (objective[j] != 0.0) seen.mark(j);
    for (int k = 0; k < number && k < variables; ++k) seen.mark(nonlinear[k]);
    *count = seen.count();
    return 0;
}

int COUNT_LINEAR_OBJECTIVE_NZ(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int variables = 0;
    int rc = ks.KSgetDimensions(handle_of(model), &variables, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    std::vector<double> objective;
    if (!make_array(objective, variables)) return KORVA_COMPOSITE_NO_MEMORY;
    rc = ks.KSgetLPData(handle_of(model), nullptr, nullptr, objective.data(), nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) return rc;
    int n = 0;
    for (int j = 0; j < variables; ++j)
        if (objective[j] != 0.0) ++n;
    *count = n;
    return 0;
}

int COUNT_CHANCE_CONSTRAINT_ROWS(intptr_t* model, int* count) {
    *count = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    int sets = 0;
    int rc = ks.KSgetInfo(handle_of(model), KORVA_INFO_CHANCE_SETS, &sets);
    if (rc != 0) return rc;
    int total = 0;
    for (int k = 0; k < sets; ++k) {
        int rows = 0;
        rc = ks.KSgetChanceConstraint(handle_of(model), k, nullptr, &rows, nullptr, nullptr, nullptr);
        if (rc != 0) return rc;
        // Rows are added up set by set without looking for repeats: sets of 3 and 2 rows give 5.
        // The sum stays local until the loop ends, so a failure halfway leaves the count at 0.
        total += rows;
    }
    *count = total;
    return 0;
}

int W_KSgetALLDIFFData_SIZES(intptr_t* model, int* number, int* total) {
    *number = 0;
    *total = 0;
    const KorvaEntryPoints& ks = korva_entry_points();
    // This first call asks only for the number of sets, which the arrays of the second call are
    // sized by. If a later step fails, number keeps this value while total stays 0.
    int rc = ks.KSgetALLDIFFData(handle_of(model), number, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc != 0 || *number <= 0) return rc;
    std::vector<int> sizes, starts;
    if (!make_array(sizes, *number) || !make_array(starts, *number)) return KORVA_ALLDIFF_NO_MEMORY;
    rc = ks.KSgetALLDIFFData(handle_of(model), nullptr, sizes.data(), nullptr, nullptr, starts.data(), nullptr);
    if (rc != 0) return rc;
    *total = sizes[*number - 1] + starts[*number - 1];
    return 0;
}

// Each length is measured before its text moves, since the copy drops the terminator and may
// overwrite the old place. For "AB", null and "C" the ends become 2, 2 and 3: a null pointer
// counts as an empty name, and name i starts where name i-1 ended.
void PACK_NAME_LIST(char* destination, int* ends, char* const* pointers, int n) {
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const char* text = pointers[i];
        size_t length = text != nullptr ? std::strlen(text) : 0;
        // The destination never lies after the text still to be copied, so a
        // move within one buffer is safe.
        if (length > 0) std::memmove(destination + written, text, length);
        written += static_cast<int>(length);
        ends[i] = written;
    }
}

int GET_ALL_NAMES(intptr_t* model, char* title, char* objective_name, char* rhs_name, char* range_name,
                  char* bound_name, int* constraint_ends, char* constraint_text, int* variable_ends,
                  char* variable_text) {
    const KorvaEntryPoints& ks = korva_entry_points();
    int variables = 0, constraints = 0;
    // The library's own code is dropped here in favour of one that tells the caller which step
    // failed.
    if (ks.KSgetDimensions(handle_of(model), &variables, &constraints, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) != 0)
        return KORVA_NAMES_NO_DIMENSIONS;
    std::vector<char*> constraint_pointers, variable_pointers;
    if ((constraints > 0 && !make_array(constraint_pointers, constraints)) ||
        (variables > 0 && !make_array(variable_pointers, variables)))
        return KORVA_NAMES_NO_MEMORY;
    // A kind with no names gets a null pointer array, and its ends array is left untouched below.
    int rc = ks.KSgetNameData(handle_of(model), title, objective_name, rhs_name, range_name, bound_name,
                              constraints > 0 ? constraint_pointers.data() : nullptr, constraint_text,
                              variables > 0 ? variable_pointers.data() : nullptr, variable_text);
    if (rc != 0) return rc;
    // Packing works in place: the text buffer is both the source, through the pointers, and the
    // destination. It relies on the names lying in the buffer in index order.
    if (variables > 0) PACK_NAME_LIST(variable_text, variable_ends, variable_pointers.data(), variables);
    if (constraints > 0) PACK_NAME_LIST(constraint_text, constraint_ends, constraint_pointers.data(), constraints);
    return 0;
}

int W_KSfindIIS(intptr_t* model, int* sufficient_rows, int* necessary_rows, int* rows, int* sufficient_columns,
                int* necessary_columns, int* columns, int* bound_types, const int& level) {
    const KorvaEntryPoints& ks = korva_entry_points();
    int rc = ks.KSfindIIS(handle_of(model), level);
    // Only a positive code other than these three stops before the fetch; a negative one goes on
    // to it as well.
    if (rc > 0 && rc != KSERR_LIMIT_REACHED && rc != KSERR_TIME_LIMIT && rc != KSERR_INTERRUPTED) return rc;
    int fetched = ks.KSgetIIS(handle_of(model), sufficient_rows, necessary_rows, rows, sufficient_columns,
                              necessary_columns, columns, bound_types);
    // A search stopped by the time limit followed by a good fetch returns KSERR_TIME_LIMIT, so a
    // nonzero result can still come with a filled set.
    return fetched != 0 ? fetched : rc;
}

int W_KSfindIUS(intptr_t* model, int* sufficient_columns, int* necessary_columns, int* columns, const int& level) {
    const KorvaEntryPoints& ks = korva_entry_points();
    int rc = ks.KSfindIUS(handle_of(model), level);
    // Unlike W_KSfindIIS, any nonzero search code ends here, and the output arguments are not
    // filled.
    if (rc != 0) return rc;
    return ks.KSgetIUS(handle_of(model), sufficient_columns, necessary_columns, columns);
}

int W_NOT_AVAILABLE() { return KORVA_NOT_AVAILABLE; }

// ---- Engine services over the library ---------------------------------------------

int32_t DELETEKORVA(PRXTYPE& st) {
    // The model the engine created in the environment goes with it.
    if (st.KSMODEL != 0 && W_KSdeleteModel(&st.KSMODEL) == 0) st.KSMODEL = 0;
    // The model is dealt with first, so its handle is released even when there is no environment.
    if (st.KSENV == 0) return 0;
    // The result turns the library's convention round: its 0 for success becomes 1 here. After a
    // refusal the handle is dropped, so a later call finds no environment and does not try again.
    if (W_KSdeleteEnv(&st.KSENV) == 0) return 1;
    st.KSENV = 0;
    return 0;
}
