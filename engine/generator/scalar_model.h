// The scalarizer and model loader: generated rows become scalar instruction
// code (one postfix program per row over column indices and a pool of
// constants), the column types and bounds are built, and the scalar model is
// handed to the solver library whole or row by row. The solver's model is then
// read back into engine blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"

// Row scalarizer statuses (the generator turns them into messages).
constexpr int32_t SCAL_NO_MEMORY = 1;        // work-array memory
constexpr int32_t SCAL_STACK_FULL = 2;
constexpr int32_t SCAL_LOOPS_TOO_DEEP = 3;
constexpr int32_t SCAL_FRAME_TOO_LONG = 4;
constexpr int32_t SCAL_NUMERIC = 5;
constexpr int32_t SCAL_HEAP = 6;
constexpr int32_t SCAL_LIBRARY = 7;
constexpr int32_t SCAL_NOT_LINEAR = 8;
constexpr int32_t SCAL_USER_STOP = 9;
constexpr int32_t SCAL_TIME_LIMIT = 10;
constexpr int32_t SCAL_ITER_LIMIT = 11;
constexpr int32_t SCAL_EMPTY_AGGREGATE = 12;
constexpr int32_t SCAL_SET_IN_ROW = 13;
constexpr int32_t SCAL_BAD_OPCODE = 14;
constexpr int32_t SCAL_TEXT_ARGUMENT = 15;
constexpr int32_t SCAL_TIME_ARGUMENT = 16;
// A function the scalar code has no form for yet (message 152).
constexpr int32_t SCAL_NOT_BUILT = 17;

constexpr int32_t SCAL_MAX_FRAME = 60;
constexpr int32_t SCAL_MAX_LOOPS = 20;
constexpr int32_t SCAL_MAX_STACK = 512;
constexpr int32_t SCAL_MAX_TEXTS = 256;

// The message of a loading status; row_wise selects the row-wise path's
// message for status 16. 0 with no message (the load goes on) is -1.
int32_t SCALAR_STATUS_MESSAGE(int32_t status, bool row_wise);

// Error arguments and trace lines one row leaves. A worker thread keeps them
// per row and never writes shared fields or output; after the join the
// driver writes the traces in row order and copies the reported row's error
// arguments into the state record.
struct RowErrorArgs {
    int32_t line = 0, ia1 = 0, ia2 = 0, ia3 = 0;
    bool line_set = false, ia1_set = false, ia2_set = false, ia3_set = false;
    std::vector<std::string> traces;
    void apply(PRXTYPE& st) const;
    // Writes the trace lines to OUTUNIT and forgets them.
    void write_traces(PRXTYPE& st);
};

// ---- scalar model (both memory modes) ----
void RELEASE_SCALAR_MODEL(WORKWORD* work, PRXTYPE& st);
// Releases the code and constants alone, once the solver library holds its
// own copy and no row text will be written from them (a model without
// nonlinear rows); the row arrays and the row map stay.
void RELEASE_SCALAR_CODE(WORKWORD* work, PRXTYPE& st);
inline bool heap_mode(const PRXTYPE& st) { return (st.ALLOCMODE & 1) != 0; }
// Element access to one array slot of the scalar model in either mode.
void* scalar_array(WORKWORD* work, const PRXTYPE& st, intptr_t slot);
// Resizes an array slot to count elements of kind, keeping its contents;
// count returns the capacity obtained. Status 0, 1 (work array) or 2 (heap).
void resize_scalar_array(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t& count, intptr_t& slot,
                         int32_t& status);

// ---- serial buffers of the scalar model ----
void PUSH_SCALAR_WORD(WORKWORD* work, PRXTYPE& st, int32_t word);
void GROW_SCALAR_INS(WORKWORD* work, PRXTYPE& st, int32_t need, int32_t& status);
void PUSH_SCALAR_CONSTANT(WORKWORD* work, PRXTYPE& st, double value, int32_t& status);

// ---- row scalarizers ----
// The parallel scalarizer: words and constants go to the call's own heap
// buffers (owned by the caller afterwards).
void SCALARIZE_ROW_P(WORKWORD* work, PRXTYPE& st, int32_t start, const int32_t* frame,
                     int32_t frame_len, int32_t& stage, int32_t& convex, int32_t& random,
                     intptr_t& words, int32_t& nwords, intptr_t& consts, int32_t& nconsts,
                     int32_t& status);
void LOAD_ROW_FRAME(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage, int32_t& convex,
                    int32_t& random, intptr_t& words, int32_t& nwords, intptr_t& consts,
                    int32_t& nconsts, int32_t& status);
// LOAD_ROW_FRAME for a worker thread: error arguments into errs, not st.
void LOAD_ROW_FRAME_WORKER(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage,
                           int32_t& convex, int32_t& random, intptr_t& words, int32_t& nwords,
                           intptr_t& consts, int32_t& nconsts, RowErrorArgs& errs, int32_t& status);
// The row scalarizer's working storage (value stack, frame, loops), kept by
// the caller so that a run of rows allocates it once.
struct RowScratch;
// A worker thread's output of the parallel driver: the words and constants of
// every row the thread scalarizes, in chunks that never move (a row's
// constant operands count from its own first constant). A row that outgrows
// its chunk goes on in a new one: its earlier pieces are noted in pieces, so
// nothing written is copied; the chunks live until release(). A thread's
// first chunks are small; the later ones are large and marked for huge pages.
struct ScalarArena {
    struct Piece {
        const void* at;
        int32_t count;
        bool words;  // words or constants
    };
    struct Chunk {
        char* at;
        size_t bytes;
    };
    std::vector<Chunk> chunks;
    std::vector<Piece> pieces;
    int32_t* words = nullptr;  // the current chunks and their use
    double* consts = nullptr;
    int64_t nwords = 0, wcap = 0, nconsts = 0, ccap = 0;
    std::vector<int32_t> frame;  // the thread's scratch frame
    RowScratch* scratch = nullptr;
    ScalarArena() = default;
    ScalarArena(const ScalarArena&) = delete;
    ScalarArena& operator=(const ScalarArena&) = delete;
    ~ScalarArena();
    void release();
};
// Where one row's code lies in its thread's arena: npieces pieces, from
// pieces[first_piece] on, then the rest of its nwords words and nconsts
// constants at words and consts. No initializers: an array of these for a
// large model starts uncleared.
struct ArenaRow {
    const int32_t* words;
    const double* consts;
    int32_t nwords, nconsts;  // the whole row's
    int32_t first_piece, npieces;
};
// Where one part of a row's code lies: in arena `arena`, code.
struct ArenaRowPart {
    int32_t arena;
    ArenaRow code;
};
// A long row (its first top-level loop of ROW_PART_MEMBERS members or more)
// written on up to `threads` threads, arenas[t] thread t's: the loop's
// members are cut into ranges, each range written from the state the row's
// run has at the loop's second member, and the parts taken when each range
// ends in that state again, so that the code is the one a single run writes.
// The row's code is then parts, in order. False, with parts empty: the row
// was not written; it is written as usual (rows that fold and turn out not to
// be linear, errors, stochastic models and traces all take that path).
bool LOAD_ROW_PARTS(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t threads, ScalarArena* const* arenas,
                    std::vector<ArenaRowPart>& parts);
// LOAD_ROW_FRAME_WORKER into the thread's arena.
void LOAD_ROW_FRAME_ARENA(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage, int32_t& convex,
                          int32_t& random, ScalarArena& arena, ArenaRow& code, RowErrorArgs& errs,
                          int32_t& status);
// The serial scalarizer: words and constants appended to the scalar model.
// fold: a data-only subexpression (a function, a power or a quotient of
// data) of a row the solver library reads as linear is written as its value,
// computed by the library's own fold, so the loaded model is the same; the
// other scalarizers always fold. The row-wise loader, whose rows are refused
// when they hold anything but arithmetic, writes every row as it stands.
void SCALARIZE_ROW(WORKWORD* work, PRXTYPE& st, int32_t start, const int32_t* frame,
                   int32_t frame_len, int32_t& stage, int32_t& convex, int32_t& random,
                   int32_t& status, bool fold);
void LOAD_ROW_FRAME_SERIAL(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage,
                           int32_t& convex, int32_t& random, int32_t& status, bool fold);

// ---- drivers ----
void SCALARIZEMODEL_P(WORKWORD* work, PRXTYPE& st, int32_t& status);
void SCALARIZEMODEL(WORKWORD* work, PRXTYPE& st, int32_t& status);
void BUILDVTYPEARRAY_P(WORKWORD* work, PRXTYPE& st, int32_t& status);
void BUILDVTYPEARRAY(WORKWORD* work, PRXTYPE& st, int32_t& status);
void GENERATE_LP_ROWWISE(WORKWORD* work, PRXTYPE& st, int32_t& status);

// ---- convex row list ----
void APPEND_CONVEX_ROW(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t kind, int32_t& status);
void TRIM_CONVEX_ROW_LIST(PRXTYPE& st);
void FREE_CONVEX_ROW_LIST(PRXTYPE& st);
void SET_CONSTRAINT_PROPERTIES(WORKWORD* work, PRXTYPE& st, int32_t& status);

// ---- positive-definiteness rows ----
int32_t POSD_MATRIX_SHAPE(WORKWORD* work, PRXTYPE& st, int32_t set);
void GENERATE_POSD_ROWS(WORKWORD* work, PRXTYPE& st, int32_t& status);

// ---- listings ----
void LIST_INSTRUCTIONS(WORKWORD* work, PRXTYPE& st, int32_t start, int32_t length);
void DUMP_SCALAR_MODEL(WORKWORD* work, PRXTYPE& st);
void DUMP_SCALAR_ROWS(WORKWORD* work, PRXTYPE& st);

// ---- read-back of the solver model ----
void READ_SOLVER_MODEL(WORKWORD* work, PRXTYPE& st, int32_t& status);
void RELEASE_READBACK_BLOCKS(PRXTYPE& st);
void SIZE_MATRIX_BLOCKS(WORKWORD* work, PRXTYPE& st, int32_t& count, BLOCK_HANDLE& a,
                        BLOCK_HANDLE& b, int32_t& status);
