// The data links as modules: the spreadsheet link (libxlsxlink, with libzip,
// pugixml and libcrypto) and the database link (libodbclink, with the ODBC
// driver manager) are opened beside the engine library the first time a run
// calls one, so that a run that uses neither does not load them at start.
// The functions below stand in for the links' own, under the same names and
// hidden inside the engine library, so the engine's callers are unchanged.
// When a link cannot be opened the host is told once why (the module's path
// and the system's reason), and every call fails as the link does when it
// cannot start: the caller gives its numbered message where the link was
// needed.
#pragma GCC visibility push(hidden)
#include "odbclink.h"
#include "xlsxlink.h"
#pragma GCC visibility pop

#include <string>

#include "engine/kernel/host.h"
#include "module_loader.h"

namespace {

// The link's table of functions, or null (reported once) when the module
// cannot be opened.
template <class Functions>
const Functions* open_link(const char* file, const char* entry, const char* what) {
    using Entry = const Functions* (*)();
    auto get = reinterpret_cast<Entry>(praxo_modules::module_symbol(file, entry));
    if (get != nullptr) return get();
    const std::string reason = praxo_modules::last_failure();
    host().SIGBOXF((std::string(what) + " cannot be loaded: " + (reason.empty() ? file : reason)).c_str());
    return nullptr;
}

const XlsxLinkFunctions* xlsx() {
    static const XlsxLinkFunctions* const functions =
        open_link<XlsxLinkFunctions>("libxlsxlink.so", XLSXLINK_FUNCTIONS_ENTRY, "The spreadsheet link");
    return functions;
}

const OdbcLinkFunctions* odbc() {
    static const OdbcLinkFunctions* const functions =
        open_link<OdbcLinkFunctions>("libodbclink.so", ODBCLINK_FUNCTIONS_ENTRY, "The database link");
    return functions;
}

}  // namespace

// ---- the spreadsheet link: without it no link starts (XLXINIT 0) ----

int32_t XLXINIT(int32_t& link) { return xlsx() != nullptr ? xlsx()->init(link) : 0; }

int32_t XLXEXIT(int32_t& link) {
    if (link != 0 && xlsx() != nullptr) return xlsx()->exit(link);  // no link made: nothing to open
    link = 0;
    return 1;
}

int32_t XLXOPENFILE(int32_t& link, const char* file) { return xlsx() != nullptr ? xlsx()->open_file(link, file) : 0; }

int32_t XLXGETNAMEOFACTIVEWORKBOOK(int32_t& link, char* name) {
    if (xlsx() != nullptr) return xlsx()->active_workbook(link, name);
    name[0] = '\0';
    return 0;
}

int32_t XLXGETCELLCOUNT(int32_t& link, const char* range, int32_t& cells) {
    return xlsx() != nullptr ? xlsx()->cell_count(link, range, cells) : XLX_LINK_FAILED;
}

int32_t XLXGETRANGEINFO(int32_t& link, const char* range, char* sheet, int32_t& row, int32_t& column, int32_t& rows,
                        int32_t& columns) {
    return xlsx() != nullptr ? xlsx()->range_info(link, range, sheet, row, column, rows, columns) : XLX_LINK_FAILED;
}

int32_t XLXBUILDRANGE(int32_t& link, const char* sheet, int32_t& row, int32_t& column, int32_t& rows,
                      int32_t& columns, char* name) {
    return xlsx() != nullptr ? xlsx()->build_range(link, sheet, row, column, rows, columns, name) : 0;
}

int32_t XLXGETVALUES(int32_t& link, const char* range, double* values, int32_t& capacity, int32_t& read,
                     int32_t& cells, int32_t& more) {
    return xlsx() != nullptr ? xlsx()->get_values(link, range, values, capacity, read, cells, more) : XLX_LINK_FAILED;
}

int32_t XLXBADCELL(int32_t& link, char* reference) {
    if (xlsx() != nullptr) return xlsx()->bad_cell(link, reference);
    reference[0] = '\0';
    return XLX_LINK_FAILED;
}

int32_t XLXEMPTYCELL(int32_t& link, char* reference, int32_t& cause, int32_t& place, int32_t& cells) {
    if (xlsx() != nullptr) return xlsx()->empty_cell(link, reference, cause, place, cells);
    reference[0] = '\0';
    cause = XLX_EMPTY_NONE;
    place = cells = 0;
    return XLX_LINK_FAILED;
}

int32_t XLXGETSET(int32_t& link, const char* range, char* names, int32_t& capacity, int32_t& width, int32_t& count) {
    return xlsx() != nullptr ? xlsx()->get_set(link, range, names, capacity, width, count) : XLX_LINK_FAILED;
}

int32_t XLXPUTMIXED(int32_t& link, const char* range, int32_t& n, const int32_t* kinds, const void* const* items,
                    int32_t& cells, int32_t& written) {
    return xlsx() != nullptr ? xlsx()->put_mixed(link, range, n, kinds, items, cells, written) : XLX_LINK_FAILED;
}

int32_t XLXPUTVALUES(int32_t& link, const char* range, const double* values, int32_t& count, int32_t& cells) {
    return xlsx() != nullptr ? xlsx()->put_values(link, range, values, count, cells) : XLX_LINK_FAILED;
}

int32_t XLXPUTSET(int32_t& link, const char* range, const char* names, int32_t& count, int32_t& width,
                  int32_t& cells) {
    return xlsx() != nullptr ? xlsx()->put_set(link, range, names, count, width, cells) : XLX_LINK_FAILED;
}

int32_t XLXSETFILL(int32_t& link, int32_t& fill) {
    return xlsx() != nullptr ? xlsx()->set_fill(link, fill) : XLX_LINK_FAILED;
}

// ---- the database link: without it no link object is made (ODBCINIT 0) ----

namespace {
// The failure of a call on a link that was never made.
void no_link(int32_t& status, char* message, int32_t message_length) {
    status = 1;
    if (message_length > 0) message[0] = '\0';
}
}  // namespace

void ODBCINIT(int32_t& link) {
    if (odbc() != nullptr) odbc()->init(link);
    else link = 0;
}

void ODBCDSRC(int32_t& link, const char* source, const char* user, const char* password, int32_t& status,
              char* message, int32_t message_length) {
    if (odbc() != nullptr) odbc()->dsrc(link, source, user, password, status, message, message_length);
    else no_link(status, message, message_length);
}

void ODBCGETD(int32_t& link, double* values, int32_t& capacity, const char* table, const char* columns,
              int32_t& read, int32_t& needed, int32_t& spare, const char* unused1, const char* unused2,
              int32_t& status, char* message, int32_t message_length) {
    if (odbc() != nullptr)
        odbc()->getd(link, values, capacity, table, columns, read, needed, spare, unused1, unused2, status, message,
                     message_length);
    else no_link(status, message, message_length);
}

void ODBCGETS(int32_t& link, char* names, int32_t& capacity, int32_t& width, const char* table,
              const char* columns, int32_t& read, int32_t& needed, int32_t& spare, const char* unused1,
              const char* unused2, int32_t& status, char* message, int32_t message_length) {
    if (odbc() != nullptr)
        odbc()->gets(link, names, capacity, width, table, columns, read, needed, spare, unused1, unused2, status,
                     message, message_length);
    else no_link(status, message, message_length);
}

void ODBCPUTD(int32_t& link, const double* values, int32_t& count, const char* table, const char* columns,
              int32_t& work, int32_t& written, const char* unused1, const char* unused2, int32_t& fill,
              int32_t& status, char* message, int32_t message_length) {
    if (odbc() != nullptr)
        odbc()->putd(link, values, count, table, columns, work, written, unused1, unused2, fill, status, message,
                     message_length);
    else no_link(status, message, message_length);
}

void ODBCPUTS(int32_t& link, const char* names, int32_t& count, int32_t& width, const char* table,
              const char* columns, int32_t& work, int32_t& written, const char* unused1, const char* unused2,
              int32_t& fill, int32_t& status, char* message, int32_t message_length) {
    if (odbc() != nullptr)
        odbc()->puts(link, names, count, width, table, columns, work, written, unused1, unused2, fill, status,
                     message, message_length);
    else no_link(status, message, message_length);
}

int32_t ODBCPUT(int32_t& link, const char* table, int32_t& ncol, const char* columns, int32_t& nitems,
                const int32_t* kinds, const void* const* items, int32_t& fill, int32_t& rows, int32_t& values,
                char* message) {
    if (odbc() != nullptr) return odbc()->put(link, table, ncol, columns, nitems, kinds, items, fill, rows, values,
                                              message);
    message[0] = '\0';
    return 0;
}

void ODBCSETINTERRUPT(int32_t& link, int (*check)(void*), void* data) {
    if (odbc() != nullptr) odbc()->set_interrupt(link, check, data);
}

void ODBCEND(int32_t& link) {
    if (link != 0 && odbc() != nullptr) odbc()->end(link);  // no link made: nothing to open
    link = 0;
}
