/*
 * korva.h - the public interface of the korva solver library.
 *
 * A C-callable library: environments, models and samplers are opaque,
 * pointer-sized handles; every function returns an int.  For most functions
 * that int is an error code (0 = success, a positive number = the library's
 * error code, KSERR_*); the functions that create an object return the new
 * handle and give the error code through an int address instead, and a few
 * date functions return their value directly (noted below).
 *
 * Scalars (handles, counts, indices, item and parameter ids, characters and
 * reals) are passed by value; arrays, texts and results by address.  A null
 * address for an optional output means "not wanted".  Arrays are 0-based.
 *
 * Each prototype stands on one line: tools/gen_wrappers.py reads them to type
 * the engine's wrapper layer.
 */
#ifndef KORVA_H
#define KORVA_H

#ifdef __cplusplus
extern "C" {
#endif

#define KS_API __attribute__((visibility("default")))

/* ---- Handles ------------------------------------------------------------ */
typedef struct KSenvRec* pKSenv;     /* an environment */
typedef struct KSmodelRec* pKSmodel; /* a model */
typedef struct KSsampRec* pKSsamp;   /* a sampler of one distribution */

/* ---- Error codes ---------------------------------------------------------- */
#define KSERR_NONE 0
#define KSERR_OUT_OF_MEMORY 2001         /* a heap allocation failed */
#define KSERR_FILE_NOT_FOUND 2002        /* a file does not exist */
#define KSERR_INVALID_HANDLE 2003        /* null or foreign environment/model/sampler */
#define KSERR_INVALID_ARGUMENT 2004      /* a null address or an out-of-range value */
#define KSERR_INVALID_PARAMETER 2005     /* a distribution parameter the sampler refuses */
#define KSERR_INDEX_OUT_OF_RANGE 2006    /* a row, column or scenario index out of range */
#define KSERR_NO_DATA 2009               /* the requested data does not exist */
#define KSERR_NO_PROPERTY 2010           /* the row has no property */
#define KSERR_FILE_FORMAT 2012           /* a file's contents cannot be read (see KSgetFileError) */
#define KSERR_CANNOT_OPEN_FILE 2013      /* a file cannot be opened or written */
#define KSERR_FILE_HOLDS_NUL 2056        /* a line of the file holds a zero byte (KSgetFileError: its number) */
#define KSERR_LIMIT_REACHED 2016         /* a run stopped at an iteration or other limit */
#define KSERR_TIME_LIMIT 2017            /* a run stopped at its time limit */
#define KSERR_NOT_CONVEX 2018            /* not convex; for a matrix: not positive definite */
#define KSERR_NUMERIC_ERROR 2019         /* a numeric error (see KSgetErrorRowIndex) */
#define KSERR_INTERRUPTED 2023           /* a callback asked the run to stop */
#define KSERR_LISTED_TWICE 2032          /* a column listed twice where each may appear once */
#define KSERR_SEMICONTINUOUS_BOUNDS 2047 /* semicontinuous bounds outside 0 <= lower <= upper */
#define KSERR_ROW_NOT_LINEAR 2054        /* a row given to the linear loader is not linear */
#define KSERR_NOT_AVAILABLE 2029         /* the function or the data is not available */
#define KSERR_GLOBAL_UNSUPPORTED 2038    /* a function of the model has no interval form for the global search */
#define KSERR_CHANCE_AT_MOST 2040        /* a chance-constrained set asks for at most its probability (only "at least" is solved) */
#define KSERR_CHANCE_UNBOUNDED_ROW 2041  /* a chance-constrained row has no finite bound on its activity, so it cannot be switched off exactly */

/* ---- Solution status numbers ------------------------------------------------ */
#define KS_STATUS_OPTIMAL 1
#define KS_STATUS_BASIC_OPTIMAL 2
#define KS_STATUS_INFEASIBLE 3
#define KS_STATUS_UNBOUNDED 4
#define KS_STATUS_FEASIBLE 5
#define KS_STATUS_INFORUNB 6
#define KS_STATUS_NEAR_OPTIMAL 7
#define KS_STATUS_LOCAL_OPTIMAL 8
#define KS_STATUS_LOCAL_INFEASIBLE 9
#define KS_STATUS_CUTOFF 10
#define KS_STATUS_NUMERICAL_ERROR 11
#define KS_STATUS_UNKNOWN 12
#define KS_STATUS_UNLOADED 13
#define KS_STATUS_LOADED 14

/* ---- Sampler function kinds (KSsampEvalDistr) ------------------------------- */
#define KS_PDF 1
#define KS_CDF 2
#define KS_CDFINV 3

/* ---- Function codes of KScomputeFunction ----------------------------------- */
#define KS_FUNC_LMTD 1178  /* log mean temperature difference (A - B) / ln(A / B) */
#define KS_FUNC_RLMTD 1179 /* its reciprocal ln(A / B) / (A - B) */

/* ---- Text sizes ------------------------------------------------------------- */
#define KS_MAX_ERROR_MESSAGE_LENGTH 1000 /* KSgetErrorMessage writes at most this, NUL included */
#define KS_MAX_VERSION_LENGTH 256        /* each text of KSgetVersionInfo, NUL included */
/* The title, the objective, right-hand-side, range and bound set names (KSgetNameData) and a
   cone's name (KSgetConeNamei) are read back cut to this, NUL included. */
#define KS_MAX_TITLE_LENGTH 800

/* ---- Callback types --------------------------------------------------------- */
/* Progress callback: 0 goes on, nonzero stops the run (KSERR_INTERRUPTED). */
typedef int (*KS_CALLBACK)(pKSmodel model, int location, void* user_data);
/* New incumbent of a MIP or global run: returns 0. */
typedef int (*KS_MIP_CALLBACK)(pKSmodel model, void* user_data, double objective, double* primal, int location);
/* One line of log text. */
typedef void (*KS_LOGFUNC)(pKSmodel model, char* text, void* user_data);
/* User function of a loaded model: stores the value in *result and returns 0. */
typedef int (*KS_USERCALC)(pKSmodel model, int argument_count, double* arguments, void* user_data, double* result);

/* ---- Environment and model life cycle --------------------------------------- */
KS_API pKSenv KScreateEnvProdCode(int* error, const char* license_key, const int* product_code, void* reserved);
KS_API pKSenv KScreateEnv(int* error, const char* license_key);
KS_API int KSdeleteEnv(pKSenv* env);
KS_API pKSmodel KScreateModel(pKSenv env, int* error);
KS_API pKSmodel KScopyModel(pKSmodel model, int* error);
KS_API int KSdeleteModel(pKSmodel* model);
KS_API int KSgetVersionInfo(char* version, char* build);
KS_API int KSgetErrorMessage(pKSenv env, int code, char* text);
KS_API int KSgetErrorRowIndex(pKSmodel model, int* row);
KS_API int KSgetFileError(pKSmodel model, int* line, char* text);

/* ---- Parameters ----------------------------------------------------------------- */
KS_API int KSsetEnvIntParameter(pKSenv env, int id, int value);
KS_API int KSsetEnvDouParameter(pKSenv env, int id, double value);
KS_API int KSsetModelIntParameter(pKSmodel model, int id, int value);
KS_API int KSsetModelDouParameter(pKSmodel model, int id, double value);
KS_API int KSsetModelStocIntParameter(pKSmodel model, int id, int value);
KS_API int KSsetModelStocDouParameter(pKSmodel model, int id, double value);
KS_API int KSgetModelIntParameter(pKSmodel model, int id, int* value);
KS_API int KSreadModelParameter(pKSmodel model, const char* file_name);
KS_API int KSwriteModelParameter(pKSmodel model, const char* file_name);
KS_API int KSsetXSolverLibrary(pKSenv env, int kind, const char* library_path);

/* ---- Callbacks and log functions ------------------------------------------------- */
KS_API int KSsetCallback(pKSmodel model, KS_CALLBACK callback, void* user_data);
KS_API int KSsetMIPCallback(pKSmodel model, KS_MIP_CALLBACK callback, void* user_data);
KS_API int KSsetGOPCallback(pKSmodel model, KS_MIP_CALLBACK callback, void* user_data);
KS_API int KSsetModelLogfunc(pKSmodel model, KS_LOGFUNC logfunc, void* user_data);
KS_API int KSsetEnvLogfunc(pKSenv env, KS_LOGFUNC logfunc, void* user_data);
KS_API int KSsetUsercalc(pKSmodel model, KS_USERCALC usercalc, void* user_data);
KS_API int KSgetCallbackInfo(pKSmodel model, int location, int item, void* result);
KS_API int KSgetQuickbackInfo(pKSmodel model, int location, int item, void* result);
KS_API int KSgetMIPCallbackInfo(pKSmodel model, int item, void* result);

/* ---- Loading a model --------------------------------------------------------------- */
/* Row-wise loading: KSloadLPInstRowWise sizes the model (constraints, 1 objective, variables;
   column types 'C' 'I' 'B'; bounds, +-1e30 or beyond meaning none); KSaddLRWNumbers appends
   numbers that PUSHNUM words index (0-based, counted over the whole load); each
   KSaddLRWobjective / KSaddLRWconstraint gives one row as instruction words whose value f(x)
   must be affine: the objective minimises (sense 1) or maximises (-1) f(x), a constraint
   states f(x) <= 0 ('L'), >= 0 ('G') or = 0 ('E'). A row that is not affine: 2054.
   KSbuildLRWModel completes the model. */
/* The whole model as instruction code (scalar_opcodes.h): one objective (sense 1 minimise, -1 maximise)
   and each constraint a slice (0-based start, length) of code whose value f(x) is compared with 0
   ('L' f <= 0, 'G' f >= 0, 'E' f = 0); PUSHNUM indexes constants_values, PUSHVAR the columns;
   variable_index must be null. 2029 for an opcode the library does not evaluate (random variables). */
KS_API int KSloadNLPCode(pKSmodel model, int constraints, int objectives, int variables, int constants, int* objective_senses, char* constraint_types, char* variable_types, int* code, int code_length, int* variable_index, double* constants_values, double* initial_values, int* objective_starts, int* objective_lengths, int* row_starts, int* row_lengths, double* lower_bounds, double* upper_bounds);
KS_API int KSloadLPInstRowWise(pKSmodel model, int constraints, int objectives, int variables, char* variable_types, int* reserved1, int* reserved2, double* lower_bounds, double* upper_bounds);
KS_API int KSaddLRWconstraint(pKSmodel model, char row_type, int count, int* words, double* scratch);
KS_API int KSaddLRWobjective(pKSmodel model, int sense, int count, int* words, double* scratch);
KS_API int KSaddLRWNumbers(pKSmodel model, int count, double* values, int* reserved);
KS_API int KSbuildLRWModel(pKSmodel model);
KS_API int KSloadNameData(pKSmodel model, char* title, char* objective_name, char* rhs_name, char* range_name, char* bound_name, char** constraint_names, char** variable_names, char** cone_names);
/* Branching priorities, one per column: a larger number is branched on first. */
KS_API int KSloadVarPriorities(pKSmodel model, int* priorities);
KS_API int KSloadVarStartPoint(pKSmodel model, double* values);
KS_API int KSloadVarStartPointPartial(pKSmodel model, int count, int* columns, double* values);
KS_API int KSloadMIPVarStartPoint(pKSmodel model, double* values);
KS_API int KSloadMIPVarStartPointPartial(pKSmodel model, int count, int* columns, int* values);
KS_API int KSloadPrimalStartPoint(pKSmodel model, int count, int* columns, double* values);
/* Block structure: block 0 holds the linking rows and columns, blocks 1 .. blocks - 1 the parts;
   a null column array (or one with every column in block 0) puts each column in the block its
   non-linking rows share (0 when they lie in two blocks). KSgetBlockStructure gives the count with
   the linking block (highest block + 1), 2009 when the model has none. KSdisplayBlockStructure finds
   one with at most *blocks blocks (0: any number) by parameter 8016: 5 the loaded structure, 4 the row
   names (a row named NAME_INDEX joins the block of its last index, a name without "_" links), 2 dense
   rows made linking until the rest falls apart, 1 (and any other value) independent parts with no
   linking rows; it keeps it, gives the count in *blocks and orders the rows and columns by block,
   the linking ones last (order: new position -> index, inverse: index -> new position); 2009 when
   fewer than two blocks are found. KSfindLtf orders rows and columns so that the leading part is
   lower triangular, as large as a pass over row singletons makes it; the rest follows in model order. */
KS_API int KSloadBlockStructure(pKSmodel model, int blocks, int* row_blocks, int* column_blocks, int structure_type);
/* Semicontinuous columns: x = 0 or lower <= x <= upper (0 <= lower <= upper; solving needs a finite upper). */
KS_API int KSloadSemiContData(pKSmodel model, int count, int* columns, double* lower, double* upper);
/* Ordered sets of type '1' or '2'; set k has the columns starts[k] .. starts[k+1]-1 (count + 1 starts). */
KS_API int KSloadSETSData(pKSmodel model, int count, char* types, int* cardinalities, int* starts, int* columns);
/* All-different sets: per set its member count, its value range and the start of its members in columns. */
KS_API int KSloadALLDIFFData(pKSmodel model, int count, int* sizes, int* lower, int* upper, int* starts, int* columns);
KS_API int KSsetConstraintProperty(pKSmodel model, int row, int property);
KS_API int KSmodifyUpperBounds(pKSmodel model, int count, int* columns, double* values);

/* ---- Stochastic models ------------------------------------------------------------- */
KS_API int KSsetNumStages(pKSmodel model, int stages);
KS_API int KSloadVariableStages(pKSmodel model, int* stages);
KS_API int KSloadConstraintStages(pKSmodel model, int* stages);
KS_API int KSloadStocParData(pKSmodel model, int* stages, double* values);
KS_API int KSloadSampleSizes(pKSmodel model, int* sample_sizes);
KS_API int KSloadCorrelationMatrix(pKSmodel model, int dimension, int correlation_type, int nonzeros, int* first, int* second, double* values);
KS_API int KSaddParamDistIndep(pKSmodel model, int instruction, int position, int parameter, int distribution, int parameter_count, double* parameters, int kind);
KS_API int KSaddDiscreteBlocks(pKSmodel model, int instruction, int realizations, double* probabilities, int* starts, int* reserved1, int* reserved2, int* parameters, double* values, int kind);
KS_API int KSaddChanceConstraint(pKSmodel model, int sense, int count, int* rows, double probability, double weight);
KS_API int KSgetVariableStages(pKSmodel model, int* stages);
KS_API int KSgetConstraintStages(pKSmodel model, int* stages);
KS_API int KSgetStocParData(pKSmodel model, int* stages, double* values);
KS_API int KSgetStocParOutcomes(pKSmodel model, int scenario, double* values, double* probability);
KS_API int KSgetCorrelationMatrix(pKSmodel model, int which, int correlation_type, int* nonzeros, int* first, int* second, double* values);
KS_API int KSgetChanceConstraint(pKSmodel model, int set, int* sense, int* count, int* rows, double* probability, double* weight);
KS_API int KSgetStocInfo(pKSmodel model, int item, int index, void* result);
/* Items of KSgetStocCCPInfo after KSsolveSP: 13311 (int) 1 when the set does not hold in the
   scenario, 0 when it holds; 11203 (double) the largest violation of the set's rows there. */
KS_API int KSgetStocCCPInfo(pKSmodel model, int item, int scenario, int set, void* result);
KS_API pKSmodel KSgetScenarioModel(pKSmodel model, int scenario, int* error);
KS_API pKSmodel KSgetDeteqModel(pKSmodel model, int kind, int* error);
/* The deterministic equivalent held inside the model (owned by it: do not delete). */
KS_API pKSmodel KSgetDeteqModelPtr(pKSmodel model, int kind, int* error);
KS_API int KSgetScenarioPrimalSolution(pKSmodel model, int scenario, double* primal, double* objective);
KS_API int KSgetScenarioDualSolution(pKSmodel model, int scenario, double* duals);
KS_API int KSgetScenarioReducedCost(pKSmodel model, int scenario, double* reduced_costs);
KS_API int KSwriteScenarioSolutionFile(pKSmodel model, int scenario, const char* file_name);
KS_API int KSsolveSP(pKSmodel model, int* status);

/* ---- Reading a model back ------------------------------------------------------------- */
KS_API int KSgetDimensions(pKSmodel model, int* variables, int* constraints, int* cones, int* nonzeros, int* quadratic_nonzeros, int* cone_nonzeros, int* nlp_constraint_nonzeros, int* nlp_objective_nonzeros, int* nlp_constraints, int* nlp_variables, int* integer_variables);
KS_API int KSgetLPData(pKSmodel model, int* objective_sense, double* objective_constant, double* objective, double* rhs, char* constraint_types, int* column_starts, int* column_lengths, double* coefficients, int* row_indices, double* lower_bounds, double* upper_bounds);
KS_API int KSgetLPConstraintDatai(pKSmodel model, int row, char* constraint_type, int* is_nonlinear, int* nonzeros, int* columns, double* coefficients);
KS_API int KSgetConstraintDatai(pKSmodel model, int row, char* constraint_type, char* is_nonlinear, double* rhs);
/* The two bounds of a row (lower <= row <= upper; beyond +-1e30: none), as for a ranged row. */
KS_API int KSgetConstraintRange(pKSmodel model, int row, double* lower, double* upper);
KS_API int KSgetConstraintNamei(pKSmodel model, int row, char* name);
KS_API int KSgetVariableNamej(pKSmodel model, int column, char* name);
KS_API int KSgetConeNamei(pKSmodel model, int cone, char* name);
KS_API int KSgetConeDatai(pKSmodel model, int cone, char* cone_type, double* parameter, int* count, int* columns);
KS_API int KSgetConstraintProperty(pKSmodel model, int row, int* property);
/* Names: each row and column name NUL-ended one after another into the texts, a pointer to each
   into the pointer arrays (which need their text); unnamed rows and columns read R1.., C1... */
KS_API int KSgetNameData(pKSmodel model, char* title, char* objective_name, char* rhs_name, char* range_name, char* bound_name, char** constraint_names, char* constraint_text, char** variable_names, char* variable_text);
KS_API int KSgetNLPData(pKSmodel model, int* column_starts, int* column_nonlinear_counts, int* row_indices, int* objective_nonzeros, int* objective_count, int* objective_columns, double* objective_values, char* nonlinear_rows);
KS_API int KSgetNLPObjectiveData(pKSmodel model, int* count, int* columns, double* values);
/* Quadratic terms (a model with no general nonlinear row): row (-1 the objective), columns i <= j,
   and the entry of Q in 1/2 x'Qx (2c for c*x_i^2, c for c*x_i*x_j). */
KS_API int KSgetQCData(pKSmodel model, int* rows, int* first, int* second, double* values);
KS_API int KSgetQCDatai(pKSmodel model, int row, int* count, int* first, int* second, double* values);
KS_API int KSgetInstruct(pKSmodel model, int* objective_senses, char* constraint_types, char* variable_types, int* code, double* constants, double* initial_values, int* objective_starts, int* objective_lengths, int* row_starts, int* row_lengths, double* lower_bounds, double* upper_bounds);
KS_API int KSgetVarType(pKSmodel model, char* variable_types);
KS_API int KSgetSemiContData(pKSmodel model, int* count, int* columns, double* lower, double* upper);
KS_API int KSgetSETSData(pKSmodel model, int* count, int* nonzeros, char* types, int* cardinalities, int* starts, int* columns, double* weights);
KS_API int KSgetALLDIFFData(pKSmodel model, int* count, int* sizes, int* lower, int* upper, int* starts, int* columns);
KS_API int KSgetBlockStructure(pKSmodel model, int* blocks, int* row_blocks, int* column_blocks, int* structure_type);
KS_API int KSdisplayBlockStructure(pKSmodel model, int* blocks, int* column_order, int* row_order, int* column_inverse, int* row_inverse);
KS_API int KSfindLtf(pKSmodel model, int* column_order, int* row_order, int* column_inverse, int* row_inverse);
KS_API int KScheckConvexity(pKSmodel model);
KS_API int KSgetInfo(pKSmodel model, int item, void* result);

/* ---- Files ---------------------------------------------------------------------------- */
/* format: 1 fixed-format MPS (fields by their columns), 0 free-format MPS (fields by words). */
KS_API int KSreadMPSFile(pKSmodel model, const char* file_name, int format);
KS_API int KSreadLPFile(pKSmodel model, const char* file_name);
KS_API int KSreadMPIFile(pKSmodel model, const char* file_name);
KS_API int KSwriteMPSFile(pKSmodel model, const char* file_name, int format);
KS_API int KSwriteMPIFile(pKSmodel model, const char* file_name);
KS_API int KSwriteKORVAFile(pKSmodel model, const char* file_name);
KS_API int KSwriteSMPSFile(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file, int format);
KS_API int KSwriteSMPIFile(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file);

/* ---- Solving ------------------------------------------------------------------------------ */
KS_API int KSoptimize(pKSmodel model, int method, int* status);
KS_API int KSoptimizeQP(pKSmodel model, int* status);
KS_API int KSsolveMIP(pKSmodel model, int* status);
KS_API int KSsolveGOP(pKSmodel model, int* status);
/* KSsolveMipBnp: blocks -1 infers the blocks (parameter 8016; the row names when it is 0), a count asks
   for at most that many. Blocks that no row or column links are solved apart, each an integer program
   of its own, on up to parameter 1048 threads; linked blocks are solved whole, the bound tightened by
   column generation. With parameter 1027 at 2, KSoptimize and KSsolveMIP find the independent parts of
   a linear or integer model, keep them as the block structure and solve them apart the same way: the
   answer (status, objective, values, duals and reduced costs, iterations and nodes summed) is that of
   the whole model; one part infeasible makes the whole infeasible, one unbounded (the rest feasible)
   the whole unbounded. */
KS_API int KSsolveMipBnp(pKSmodel model, int blocks, char* reserved, int* status);
KS_API int KSsolveExternally(pKSmodel model, int solver, int* reserved1, int* reserved2, int* status);
/* Debugging (korva_debug.cpp) of a linear or integer model: KSfindIIS finds an irreducibly infeasible
   set of rows and finite column bounds, KSfindIUS an irreducibly unbounded set of columns; a feasible
   (bounded) model gives 0 and an empty set, a model with nonlinear rows 2029. level 1..15 adds: 2 bounds
   are members, 4 members are sorted into sufficient and necessary ones, 8 the first set is narrowed
   by a proof of infeasibility. The callback is called between sub-solves (KSgetInfo 11858: sub-solves
   so far, 11857: members under test); a nonzero answer stops the search with 2023, parameter 1558
   (iterations) with 2016, 1559 (seconds) with 2017, and the getters then give the set found so far.
   KSgetIIS: necessary_rows and necessary_columns receive the counts of all members (the sufficient
   ones, listed first, included); bound_types -1 the lower, 1 the upper bound; a column may stand
   twice. KSgetIUS likewise. */
KS_API int KSfindIIS(pKSmodel model, int level);
KS_API int KSgetIIS(pKSmodel model, int* sufficient_rows, int* necessary_rows, int* rows, int* sufficient_columns, int* necessary_columns, int* columns, int* bound_types);
KS_API int KSfindIUS(pKSmodel model, int level);
KS_API int KSgetIUS(pKSmodel model, int* sufficient_columns, int* necessary_columns, int* columns);

/* ---- Solutions ----------------------------------------------------------------------------- */
KS_API int KSgetSolutionStatus(pKSmodel model, int* status);
KS_API int KSgetMIPSolutionStatus(pKSmodel model, int* status);
KS_API int KSgetObjective(pKSmodel model, double* objective);
KS_API int KSgetPrimalSolution(pKSmodel model, double* primal);
KS_API int KSgetDualSolution(pKSmodel model, double* duals);
KS_API int KSgetReducedCosts(pKSmodel model, double* reduced_costs);
KS_API int KSgetSlacks(pKSmodel model, double* slacks);
KS_API int KSgetMIPSolution(pKSmodel model, double* objective, double* primal);
KS_API int KSgetMIPSlacks(pKSmodel model, double* slacks);
KS_API int KSgetDualMIPsolution(pKSmodel model, double* primal, double* duals, double* reduced_costs, int* constraint_status, int* variable_status);
/* The next best solution (earlier ones cut off) of a model whose integer columns all have a finite range,
   from their bounds or the rows; 2029 otherwise. */
KS_API int KSgetNextBestMIPSol(pKSmodel model, int* status);
/* After KSsolveSP: the values of the columns of the stage at the node of the scenario tree that the
   scenario passes in that stage (0-based scenario and stage); the other entries of primal, one per
   column of the core, are left as they are. */
KS_API int KSgetNodePrimalSolution(pKSmodel model, int scenario, int stage, double* primal);
/* Method: 1 primal, 2 dual, 3 barrier, 4 Ipopt, 5 convex QP on the barrier, 6 branch-and-bound (CBC), 7 Bonmin. */
KS_API int KSgetSolutionInfo(pKSmodel model, int* method, int* elapsed, int* simplex_iterations, int* barrier_iterations, int* nlp_iterations, int* primal_status, int* dual_status, int* basis_status, double* objective, double* primal_infeasibility, double* dual_infeasibility, double* gap);
KS_API int KSgetCurrentMIPSolutionInfo(pKSmodel model, double* best_bound, double* objective, double* infeasibility, double* gap, double* cutoff, double* elapsed, double* reserved1, double* reserved2, double* reserved3, double* reserved4, int* status, int* branches, int* simplex_iterations, int* barrier_iterations, int* nlp_iterations, int* active_nodes, int* new_integer_solutions, int* lp_count, int* cuts, int* reserved5, int* reserved6, int* reserved7, int* reserved8, int* reserved9, int* reserved10);
KS_API int KSgetObjectiveRanges(pKSmodel model, double* decrease, double* increase);
KS_API int KSgetConstraintRanges(pKSmodel model, double* decrease, double* increase);
KS_API int KSgetNLPRanges(pKSmodel model, int* work, double* rhs_decrease, double* rhs_increase, double* objective_decrease, double* objective_increase, double* bound_decrease, double* bound_increase);
/* *bins in: the wanted bin count (0: the library chooses); out: the bin count used. */
/* Histogram of count values (weights: null for 1 each) over [low, high] (both 0: the data's range;
   values outside are not counted) in equal bins. *bins in: the bin count, or a rule: 0 Sturges
   (1 + log2 n rounded up), -1 the square root of n rounded up, -2 Freedman-Diaconis (width twice the
   interquartile range over the cube root of n); out: the bin count used (1 to 1000). With a rule
   (bins 0 or less) or every array null only the count is given; else each array takes that many entries: counts, bin_mean (mean
   of the bin's values, the bin's centre when empty), bin_share (the bin's share of the weight, 0 to 1),
   bin_cumulative (the share up to and with the bin), bin_left and bin_right (the edges; each right edge
   is the next bin's left edge, the last bin holds its right edge). */
KS_API int KSgetHistogram(pKSmodel model, int count, double* values, double* weights, double low, double high, int* bins, int* counts, double* bin_mean, double* bin_share, double* bin_cumulative, double* bin_left, double* bin_right);
/* Fills dual_model (a new, empty model) with the dual of the linear model. */
KS_API int KSgetDualModel(pKSmodel model, pKSmodel dual_model);

/* ---- Sampling and distributions ------------------------------------------------------------ */
KS_API pKSsamp KSsampCreate(pKSenv env, int distribution, int* error);
KS_API int KSsampDelete(pKSsamp* sampler);
KS_API int KSsampSetDistrParam(pKSsamp sampler, int index, double value);
KS_API int KSsampEvalDistr(pKSsamp sampler, int kind, double x, double* result);
KS_API int KScomputeFunction(int function_code, const double* arguments, double* result);

/* ---- Dates: seconds are reals; weekday 0 = Monday .. 6 = Sunday ------------------------------- */
/* KSdateSetBaseDate sets the base date of the scalar dates (days counted from it). */
KS_API int KSdateSetBaseDate(int year, int month, int day);
/* Today's local date and time (second with its fraction). */
KS_API int KSdateToday(int* year, int* month, int* day, int* hour, int* minute, double* second, int* weekday);
KS_API int KSdateNow(int* scalar_date, double* seconds_of_day);
/* Seconds from the first moment to the second (proleptic Gregorian calendar);
   KSERR_INVALID_ARGUMENT for an invalid date. */
KS_API int KSdateDiffSecs(int year1, int month1, int day1, int hour1, int minute1, double second1, int year2, int month2, int day2, int hour2, int minute2, double second2, double* seconds);
/* The calendar fields and weekday of the moment `seconds` after the base
   moment; KSERR_INVALID_ARGUMENT for an invalid base date or a non-finite
   or out-of-range number of seconds. */
KS_API int KSdateYmdhms(double seconds, int base_year, int base_month, int base_day, int base_hour, int base_minute, double base_second, int* year, int* month, int* day, int* hour, int* minute, double* second, int* weekday);
/* Value-returning date functions (not error codes). */
KS_API int KSdateIsLeapYear(int year);                            /* 1 leap year, 0 not */
KS_API int KSdateMakeDate(int year, int month, int day);          /* scalar date (days from the base date) */
KS_API int KSdateYear(int scalar_date);
KS_API int KSdateMonth(int scalar_date);
KS_API int KSdateDay(int scalar_date);
KS_API int KSdateDayOfWeek(int scalar_date);                      /* 0 = Monday .. 6 = Sunday */
KS_API int KSdateIsValidDate(int scalar_date);                    /* 1 valid, 0 not */
KS_API double KSdateMakeTime(int hour, int minute, double second); /* seconds of the day */
KS_API int KSdateHour(double seconds_of_day);
KS_API int KSdateMinute(double seconds_of_day);
KS_API double KSdateSecond(double seconds_of_day);
KS_API int KSdateIsValidTime(double seconds_of_day);              /* 1 valid, 0 not */
KS_API double KSdateScalarSec(int scalar_date, double seconds_of_day);  /* seconds from the base date */
KS_API int KSdateScalarSecInverse(double scalar_seconds, int* scalar_date, double* seconds_of_day);
KS_API double KSdateScalarHour(int scalar_date, double seconds_of_day); /* hours from the base date */
KS_API int KSdateScalarHourInverse(double scalar_hours, int* scalar_date, double* seconds_of_day);

/* ---- Dense matrices: row by row, n x n unless said otherwise -------------------------------- */
/* Eigenvalues (wr + i wi) of a general matrix; job 'R' also the right eigenvectors (vr + i vi);
   vl_real and vl_imag receive the left eigenvectors when job is 'L' or 'B' (else scratch). */
KS_API int KSgetEigg(int n, char job, double* a, double* wr, double* wi, double* vr, double* vi, double* vl_real, double* vl_imag, int* info);
/* Eigenvalues of a symmetric matrix; job 'N' the values alone, 'V' (or 'L' / 'U': the
   triangle read) also the eigenvectors. */
KS_API int KSgetEigs(int n, char job, double* a, double* eigenvalues, double* eigenvectors, int* info);
/* Cholesky factor of a symmetric positive definite matrix; KSERR_NOT_CONVEX when it is not. */
KS_API int KSgetMatrixCholFactor(int n, char uplo, double* a, double* factor, int* info);
KS_API int KSgetMatrixDeterminant(int n, double* a, double* determinant, int* info);
KS_API int KSgetMatrixInverse(int n, double* a, double* inverse, int* info);
/* A (m x n) = Q (m x m) R (m x n). */
KS_API int KSgetMatrixQRFactor(int m, int n, double* a, double* q, double* r, int* info);
/* Least squares: y (n), x (n x p row by row); b (p); b0 the intercept (null: none fitted);
   residuals (n); stats: R-squared, F statistic, p-value, error variance. */
KS_API int KSregress(int n, int p, double* y, double* x, double* b, double* b0, double* residuals, double* stats);

#ifdef __cplusplus
}
#endif

#endif /* KORVA_H */
