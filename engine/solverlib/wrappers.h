// The solver-library wrapper layer: every call the engine makes into the
// korva library goes through one routine declared here.
//
// A wrapper takes the address of each handle word (an intptr_t field such as
// KSENV or KSMODEL), reads handles, counts, ids, characters and reals through
// the references it is given, passes arrays, texts and results on as
// addresses, fills in null or zero for the library arguments its caller does
// not want, and returns the library's code unchanged (for a function that
// creates an object: the new handle, with the code through the error
// address). Wrappers hold no state and are reentrant.
//
// The wrappers themselves are generated from engine/solverlib/data/wrappers.tsv
// by tools/gen_wrappers.py (wrappers.inc, wrappers_impl.inc); the composite
// routines below combine several library calls and are written by hand.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/solverlib/solver_callbacks.h"
#include "platform/korva/korva.h"

// The library's functions as the wrapper layer calls them: one pointer per
// function of korva.h. The layer calls through the installed table, which is
// the library's own unless a test installs a recording double.
struct KorvaEntryPoints {
#define KORVA_FUNCTION(name) decltype(&::name) name;
#include "engine/solverlib/korva_functions.inc"
#undef KORVA_FUNCTION
};

// The installed table.
const KorvaEntryPoints& korva_entry_points();
// The library's own functions.
const KorvaEntryPoints& korva_library_entry_points();
// Installs a table (null: the library's own again) and returns the one it
// replaces. Not for use while another thread calls the layer.
const KorvaEntryPoints* set_korva_entry_points(const KorvaEntryPoints* table);

// Room the callers give each version text (terminated).
constexpr int32_t KORVA_VERSION_TEXT_LEN = KS_MAX_VERSION_LENGTH;

// The library's "not available" code.
constexpr int32_t KORVA_NOT_AVAILABLE = KSERR_NOT_AVAILABLE;
// Codes of the composite routines.
constexpr int32_t KORVA_COMPOSITE_NO_MEMORY = KSERR_OUT_OF_MEMORY;  // a heap array failed
constexpr int32_t KORVA_NAMES_NO_DIMENSIONS = 9001;  // GET_ALL_NAMES: dimensions not available
constexpr int32_t KORVA_NAMES_NO_MEMORY = 9002;      // GET_ALL_NAMES: no memory for the name pointers
constexpr int32_t KORVA_ALLDIFF_NO_MEMORY = -1;      // W_KSgetALLDIFFData_SIZES: no memory

// Information items of the solver library (KSgetInfo) that several parts
// of the engine read.
constexpr int KORVA_INFO_VARIABLES = 11011;
constexpr int KORVA_INFO_NONZEROS = 11012;          // matrix nonzeros
constexpr int KORVA_INFO_BINARIES = 11013;          // 0-1 columns
constexpr int KORVA_INFO_GENERAL_INTEGERS = 11014;  // other integer columns
constexpr int KORVA_INFO_QUADRATIC_TERMS = 11016;
constexpr int KORVA_INFO_CONES = 11033;
constexpr int KORVA_INFO_INSTRUCTION_WORDS = 11057;
constexpr int KORVA_INFO_INSTRUCTION_CONSTANTS = 11058;
constexpr int KORVA_INFO_VARIABLE_NAME_LENGTH = 11063;
constexpr int KORVA_INFO_ROW_NAME_LENGTH = 11064;
constexpr int KORVA_INFO_MODEL_TYPE = 12956;
constexpr int KORVA_INFO_CHANCE_SETS = 13299;
// Where the last solve met a number too large for the solvers: the solver
// row (-1 the objective) and the column; "no data" when none.
constexpr int KORVA_INFO_LARGE_NUMBER_ROW = 11870;
constexpr int KORVA_INFO_LARGE_NUMBER_COLUMN = 11871;
// The integrality tolerance the last integer solve took in place of the one
// set, for large coefficients on integer columns (a double); "no data" when
// it took the one set.
constexpr int KORVA_INFO_TIGHTENED_INTEGER_TOLERANCE = 11872;
// Nonsmooth terms the library replaced by their epigraph at load (a column
// bounded by the term's arguments, no integer).
constexpr int KORVA_INFO_EPIGRAPHS = 11873;

// ---- The generated wrappers ------------------------------------------------
#include "engine/solverlib/wrappers.inc"

// ---- Composite routines ------------------------------------------------------
// Each takes the address of the model handle first. The count is set to 0
// before anything else and written only when every call succeeded; the
// result is the first failing library code, KORVA_COMPOSITE_NO_MEMORY when
// a temporary array cannot be had, else 0.

// Number of nonlinear constraints.
int KSgetNLPConstraintCount(intptr_t* model, int* count);
// Number of variables that occur nonlinearly (in a constraint or the objective).
int KSgetNLPVarCount(intptr_t* model, int* count);
// Number of distinct variables in quadratic terms.
int KSgetQCVarCount(intptr_t* model, int* count);
// Number of distinct rows with a quadratic term, the objective included.
int KSgetQCExpressionCount(intptr_t* model, int* count);
// Number of variables with a nonzero linear objective coefficient or in the
// nonlinear objective.
int KSgetObjectiveNZCount(intptr_t* model, int* count);
// Number of nonzero linear objective coefficients.
int COUNT_LINEAR_OBJECTIVE_NZ(intptr_t* model, int* count);
// Total row count of the chance-constrained sets.
int COUNT_CHANCE_CONSTRAINT_ROWS(intptr_t* model, int* count);
// number: the number of all-different sets; total: the length of all their
// member lists together (0 when there are none). Returns
// KORVA_ALLDIFF_NO_MEMORY when its scratch arrays cannot be had, else the
// library's code.
int W_KSgetALLDIFFData_SIZES(intptr_t* model, int* number, int* total);
// The model's names: title and the four section names (texts the library
// fills), then the constraint names and the variable names packed into their
// text buffers without terminators, ends(i) the end of name i. Returns 0,
// KORVA_NAMES_NO_DIMENSIONS, KORVA_NAMES_NO_MEMORY or the library's code.
int GET_ALL_NAMES(intptr_t* model, char* title, char* objective_name, char* rhs_name, char* range_name,
                  char* bound_name, int* constraint_ends, char* constraint_text, int* variable_ends,
                  char* variable_text);
// Searches an irreducible infeasible set and fetches it, also when the
// search stopped at a limit or was interrupted (2016, 2017, 2023), so that a
// partial set can be reported; returns the fetch's code when that fails,
// else the search's.
int W_KSfindIIS(intptr_t* model, int* sufficient_rows, int* necessary_rows, int* rows, int* sufficient_columns,
                int* necessary_columns, int* columns, int* bound_types, const int& level);
// Searches an irreducible unbounded set and fetches it when the search
// succeeded; the first nonzero code, else 0.
int W_KSfindIUS(intptr_t* model, int* sufficient_columns, int* necessary_columns, int* columns, const int& level);
// Always KORVA_NOT_AVAILABLE: stands where a routine is needed for a kind
// the model cannot have.
int W_NOT_AVAILABLE();
// Copies the n terminated texts that pointers address one after another into
// destination, without terminators (the texts may lie in destination itself,
// in order), and sets ends[i] to the number of characters written through
// text i (1-based count of ends, 0-based arrays).
void PACK_NAME_LIST(char* destination, int* ends, char* const* pointers, int n);

// ---- Engine services over the library ---------------------------------------------
// Export: deletes the model held in KSMODEL (cleared when the library deleted
// it; a handle the library does not know stays) and the environment held in
// KSENV. 1 when the library deleted the environment; 0 when there was none,
// or when the library refused (KSENV is then cleared by the engine itself).
int32_t DELETEKORVA(PRXTYPE& st);
