/*
 * Keeps the shared table of link reader functions, reports whether it is completely filled, and
 * copies a range's count note into the message fields.
 */
#include "engine/compiler/link_readers.h"

#include "engine/kernel/errors.h"

CompileLinkReaders compile_link_readers;

bool LINK_READERS_REGISTERED() {
    const CompileLinkReaders& r = compile_link_readers;
    // One null pointer makes the whole table count as unregistered, so a new member needs its test
    // here.
    return r.file_data_input != nullptr && r.sheet_open != nullptr && r.sheet_read_names != nullptr &&
           r.sheet_read_values != nullptr && r.sheet_count_note != nullptr && r.odbc_open != nullptr &&
           r.odbc_read_names != nullptr && r.odbc_read_values != nullptr && r.read_pointer_names != nullptr &&
           r.pointer_input_set != nullptr && r.pointer_input_data != nullptr;
}

void SHEET_COUNT_MESSAGE_FIELDS(PRXTYPE& st, const SheetCountNote& note) {
    st.ERRIA4 = note.reason;
    // ERRIA3 and both texts keep their earlier values here.
    if (note.reason == 0) return;
    st.ERRIA3 = note.found;
    SET_ERRTXT(st, note.range);
    SET_ERRTXT2(st, note.workbook);
}
