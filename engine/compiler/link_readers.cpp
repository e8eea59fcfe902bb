#include "engine/compiler/link_readers.h"

CompileLinkReaders compile_link_readers;

bool LINK_READERS_REGISTERED() {
    const CompileLinkReaders& r = compile_link_readers;
    return r.file_data_input != nullptr && r.sheet_open != nullptr && r.sheet_read_names != nullptr &&
           r.sheet_read_values != nullptr && r.odbc_open != nullptr && r.odbc_read_names != nullptr &&
           r.odbc_read_values != nullptr && r.read_pointer_names != nullptr && r.pointer_input_set != nullptr &&
           r.pointer_input_data != nullptr;
}
