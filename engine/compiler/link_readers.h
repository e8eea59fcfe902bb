// The data links' readers that DATA and SETS sections call while a model
// compiles (text files, spreadsheets, databases, caller memory). The links
// are a higher layer: they register the readers at start-up
// (register_datalink_hooks). Unregistered, a section that reads a link fails
// with "not supported" (message 152).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"

// Column kinds of a text data file.
constexpr int32_t DATA_COLUMN_SKIP = 0;
constexpr int32_t DATA_COLUMN_NUMBER = 3;
constexpr int32_t DATA_COLUMN_MEMBER = 4;
constexpr int32_t DATA_COLUMN_INDEX = 5;

// Statuses of the text data reader.
constexpr int32_t DATA_CANNOT_OPEN = 1;   // message 55
constexpr int32_t DATA_READ_ERROR = 2;    // message 56
constexpr int32_t DATA_INVALID = 3;       // message 57
constexpr int32_t DATA_COUNT = 4;         // ERRIA2 read, ERRIA3 expected
constexpr int32_t DATA_TOO_MANY = 5;      // ERRIA1 expected (message 59)
constexpr int32_t DATA_NO_MEMORY = 6;

// Statuses of opening the database link.
constexpr int32_t ODBC_OPEN_NO_OBJECT = 1;  // no link object or no memory (ERRTXT2 may say which)
constexpr int32_t ODBC_OPEN_REFUSED = 2;    // the data source refused (its text in ERRTXT2)

// Message 54's ERRIA4 for a workbook cell that failed a read.
constexpr int32_t SHEET_CELL_NOT_COMPUTED = 1;  // a formula without a stored value
constexpr int32_t SHEET_CELL_NO_STRING = 2;     // a shared string the workbook lacks
constexpr int32_t SHEET_CELL_NO_NUMBER = 3;     // a text or error value in a range of numbers
constexpr int32_t SHEET_CELL_STALE = 4;         // a formula of a workbook to be recomputed

// A workbook range that gave the wrong number of values, for message 29:
// reason (its ERRIA4) SHEET_COUNT_FOUND, or more by the link's cause of
// the range's first empty cell (XLX_EMPTY_*: an empty cell, one of a merged
// area, one placed by counting); the range (with that cell), the workbook
// and the values found. reason 0: the values came from no workbook.
// gap: a value came from a cell after that empty cell, so that it would be
// taken for the member before its own (the reason is then SHEET_COUNT_GAP
// or more by the cause, and the range names its size): a range of numbers,
// or of names that go with other columns, is refused for it.
constexpr int32_t SHEET_COUNT_FOUND = 1;
constexpr int32_t SHEET_COUNT_GAP = 5;
struct SheetCountNote {
    int32_t reason = 0;
    int32_t found = 0;
    bool gap = false;
    std::string range, workbook;
};

// Sets the fields of message 29 for a note: ERRIA4 its reason, and with a
// reason ERRIA3 (found), ERRTXT (range) and ERRTXT2 (workbook).
void SHEET_COUNT_MESSAGE_FIELDS(PRXTYPE& st, const SheetCountNote& note);

struct CompileLinkReaders {
    // Text files: FILE_DATA_INPUT of datalinks/text_input.h.
    void (*file_data_input)(WORKWORD* work, PRXTYPE& st, const char* file, int32_t columns, int32_t expected,
                            BLOCK_HANDLE objects, BLOCK_HANDLE kinds, BLOCK_HANDLE& numbers, BLOCK_HANDLE& names,
                            int32_t& number_count, int32_t& name_count, int32_t& skip_count,
                            int32_t& status) = nullptr;
    // Spreadsheets: SHEET_OPEN, SHEET_READ_NAMES, SHEET_READ_VALUES of datalinks/sheet_link.h.
    int32_t (*sheet_open)(PRXTYPE& st, const std::string& workbook) = nullptr;
    int32_t (*sheet_read_names)(PRXTYPE& st, const std::string& range, std::vector<std::string>& names) = nullptr;
    // On failure ERRTXT names the range, and the cell that holds no number.
    int32_t (*sheet_read_values)(PRXTYPE& st, const std::string& range, std::vector<double>& values) = nullptr;
    // SHEET_COUNT_NOTE: the note of the range read last, found values.
    SheetCountNote (*sheet_count_note)(PRXTYPE& st, const std::string& range, int32_t found) = nullptr;
    // Databases: ODBC_OPEN, ODBC_READ_NAMES, ODBC_READ_VALUES of datalinks/database_link.h.
    void (*odbc_open)(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status) = nullptr;
    void (*odbc_read_names)(WORKWORD* work, PRXTYPE& st, const std::string& table, const std::string& columns,
                            int32_t room, BLOCK_HANDLE& names, int32_t& count, int32_t& status) = nullptr;
    void (*odbc_read_values)(WORKWORD* work, PRXTYPE& st, const std::string& table, const std::string& columns,
                             int32_t room, BLOCK_HANDLE& values, int32_t& count, int32_t& status) = nullptr;
    // Caller memory: READ_POINTER_NAMES, POINTER_INPUT_SET, POINTER_INPUT_DATA of datalinks/pointer_link.h.
    bool (*read_pointer_names)(PRXTYPE& st, int32_t pointer, std::vector<std::string>& names) = nullptr;
    void (*pointer_input_set)(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& pointer_texts,
                              const std::vector<int32_t>& objects, int32_t set, std::vector<std::string>& names,
                              int32_t& status) = nullptr;
    void (*pointer_input_data)(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& pointer_texts,
                               const std::vector<int32_t>& objects, const std::vector<int32_t>& kinds,
                               std::vector<double>& values, int32_t& status) = nullptr;
};
extern CompileLinkReaders compile_link_readers;

// True when the data links registered their readers.
bool LINK_READERS_REGISTERED();
