/*
 * Connects the data links to the executor and the compiler at start-up by storing their routines
 * in one function pointer and one table, which must be filled before a link statement or reader is
 * reached through them.
 */
#include "engine/datalinks/datalink_hooks.h"

#include "engine/compiler/link_readers.h"
#include "engine/datalinks/database_link.h"
#include "engine/datalinks/link_statements.h"
#include "engine/datalinks/pointer_link.h"
#include "engine/datalinks/sheet_link.h"
#include "engine/datalinks/text_input.h"
#include "engine/executor/data_statements.h"

void register_datalink_hooks() {
    link_statement_hook = RUN_LINK_STATEMENT;
    // A reference, so the assignments fill the compiler's shared table itself.
    CompileLinkReaders& r = compile_link_readers;
    r.file_data_input = FILE_DATA_INPUT;
    r.sheet_open = SHEET_OPEN;
    r.sheet_read_names = SHEET_READ_NAMES;
    r.sheet_read_values = SHEET_READ_VALUES;
    r.sheet_count_note = SHEET_COUNT_NOTE;
    r.odbc_open = ODBC_OPEN;
    r.odbc_read_names = ODBC_READ_NAMES;
    r.odbc_read_values = ODBC_READ_VALUES;
    r.read_pointer_names = READ_POINTER_NAMES;
    r.pointer_input_set = POINTER_INPUT_SET;
    r.pointer_input_data = POINTER_INPUT_DATA;
}
