// The equivalent model: the model the solver library holds, written as
// model text (" MODEL:", title, objective, rows and cones, declarations,
// " END"), built line by line in a character block and a line-end block.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/kernel/prxtype.h"
#include "engine/modelfiles/model_file_support.h"

// The text being generated: the current line is the state record's CMDBUF
// (line_length characters); finished lines go to the text block (characters
// end to end) and their last positions to the line-end block.
struct ModelTextBuilder {
    int32_t line_length = 0;
    BLOCK_HANDLE text = 0;
    int32_t text_length = 0;
    int32_t text_capacity = 0;
    BLOCK_HANDLE ends = 0;
    int32_t line_capacity = 0;
    int32_t lines = 0;
};

// Generated lines stay this much narrower than LINLEN, so that LOOK and SAVE,
// which put a line number of up to 9 digits and "]" in front of each line,
// can list them at the same width.
constexpr int32_t kListingLabelRoom = 10;
int32_t GENERATED_LINE_WIDTH(const PRXTYPE& st);

// Moves the current line to the blocks when it is not empty and a fragment of
// need characters would bring it to GENERATED_LINE_WIDTH - 1; indent puts one blank before
// the moved line. Status 0, 1 when a block cannot grow.
void FLUSH_TEXT_LINE(WORKWORD* work, PRXTYPE& st, int32_t need, ModelTextBuilder& b, bool indent, int32_t& status);
// Appends a blank and name i of the list, flushing first (with indent) when they would not fit.
void APPEND_NAME_TO_LINE(WORKWORD* work, PRXTYPE& st, ModelTextBuilder& b, int32_t i, const PackedNameList& names,
                         int32_t& status);
// Appends characters to the current line.
void APPEND_TO_LINE(PRXTYPE& st, ModelTextBuilder& b, const std::string& text);

// Name lists and the row-wise matrix.
void MAKE_GENERIC_NAMES(int32_t n, PackedNameList& names, char prefix);
void MAKE_NAMES_LEGAL(PackedNameList& names, int32_t& changed);
// Gives every name that is empty or already in taken a suffix "_2", "_3", ...
// that makes it new, and adds the names to taken; the number of names changed.
int32_t MAKE_NAMES_DISTINCT(PackedNameList& names, std::unordered_set<std::string>& taken);
void RENUMBER_NAME_SUFFIXES(PRXTYPE& st, PackedNameList& names, int32_t width);
// Column-ordered (ends per column, 1-based row numbers) to row-ordered (ends
// per row, 1-based column numbers, increasing within a row).
void TRANSPOSE_TO_ROWS(std::vector<double>& values, std::vector<int32_t>& ends, std::vector<int32_t>& indices,
                       int32_t rows, int32_t columns);

// Declarations after the rows. Status 0; 1 no memory; 2 library failure
// (ERRIA1, ERRTXT set).
void WRITE_INTEGER_DECLS(WORKWORD* work, PRXTYPE& st, int32_t n, const std::vector<char>& types,
                         const PackedNameList& names, ModelTextBuilder& b, int32_t& status);
void WRITE_BOUND_DECLS(WORKWORD* work, PRXTYPE& st, int32_t n, const std::vector<double>& lower,
                       const std::vector<double>& upper, const PackedNameList& names, ModelTextBuilder& b,
                       int32_t& status);
void WRITE_SEMICONT_DECLS(WORKWORD* work, PRXTYPE& st, const PackedNameList& names, ModelTextBuilder& b,
                          int32_t& status);
void WRITE_SET_DECLS(WORKWORD* work, PRXTYPE& st, const PackedNameList& names, ModelTextBuilder& b, int32_t& status);

// What one statement of the equivalent model is written from.
struct EquivRows {
    std::vector<double> values;      // row-wise coefficients
    std::vector<int32_t> columns;    // 1-based
    std::vector<int32_t> ends;       // per row, 1-based count of entries
    PackedNameList row_names;
    std::vector<char> types;         // L, E, G; "-" / "+" for the objective
    std::vector<double> rhs;
    std::vector<int32_t> code_begins, code_lengths;  // 0-based first word, word count
    bool unnamed = false;            // the statement is written without its name
};
// Writes statement `row` (1-based; beyond the library's rows: a cone).
// Status 0 written, 1 no memory, 2 library failure, 3 unwritable word, 4 heap, 5 stack full.
void WRITE_EQUIV_ROWS(WORKWORD* work, PRXTYPE& st, bool nonlinear, int32_t row, bool objective,
                      const EquivRows& rows, const PackedNameList& variables, ModelTextBuilder& b, intptr_t code,
                      intptr_t constants, int32_t& status);

// Writes the model held in KSMODEL as text into two new blocks (line-end
// handle, text handle: pass 0; the caller owns them afterwards). When
// column_names is given, it receives the names the text gives the columns,
// in the library's column order.
void GENERATE_EQUIV_MODEL(WORKWORD* work, PRXTYPE& st, int32_t& line_count, BLOCK_HANDLE& line_ends,
                          BLOCK_HANDLE& text, int32_t from_import, int32_t scenario, int32_t& status,
                          std::vector<std::string>* column_names = nullptr);
