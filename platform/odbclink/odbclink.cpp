// libodbclink over the unixODBC driver manager (see odbclink.h).
#include "odbclink.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long one statement may wait for the data source (a table locked by
// another program, a server that does not answer) before the driver gives
// up with its own error.
constexpr SQLULEN kQueryTimeoutSeconds = 60;

struct Link {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // Asked while a read or a write waits on the data source; a nonzero
    // answer cancels the statement that runs (ODBCSETINTERRUPT).
    int (*interrupt_check)(void*) = nullptr;
    void* interrupt_data = nullptr;
    std::atomic<SQLHSTMT> running{SQL_NULL_HSTMT};  // the statement of the call, for SQLCancel
    std::atomic<bool> cancelled{false};
    ~Link() {
        if (dbc != SQL_NULL_HDBC) {
            if (connected) SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// Link objects by handle number; engines on several threads may hold links.
std::mutex g_mutex;
std::map<int32_t, std::unique_ptr<Link>> g_links;
int32_t g_last = 0;

Link* find_link(int32_t handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_links.find(handle);
    return it == g_links.end() ? nullptr : it->second.get();
}

// A failure of one call: its text goes to the caller's message buffer.
struct Failure {
    std::string text;
};

// Places text into the caller's buffer: the characters, then the terminator
// (the rest of the buffer stays as the caller left it).
void put_message(char* message, int32_t length, const std::string& text) {
    if (message == nullptr || length < 1) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(message, text.data(), n);
    message[n] = 0;
}

// The diagnostic records of a handle, joined.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string out;
    for (SQLSMALLINT i = 1; i <= 4; ++i) {
        SQLCHAR state[8] = {}, text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length);
        if (!SQL_SUCCEEDED(r)) break;
        if (!out.empty()) out += " ";
        // The driver manager's own name adds nothing for the user.
        std::string one = reinterpret_cast<const char*>(text);
        if (one.rfind("[unixODBC]", 0) == 0) one.erase(0, 10);
        out += one;
    }
    return out;
}

bool ok(SQLRETURN r) { return SQL_SUCCEEDED(r) || r == SQL_NO_DATA; }

// Whether a handle's failure is a wait for a lock that another program holds:
// a timeout (SQLSTATE HYT00, HYT01) or the driver's words for it.
bool busy_failure(SQLSMALLINT type, SQLHANDLE handle) {
    for (SQLSMALLINT i = 1; i <= 4; ++i) {
        SQLCHAR state[8] = {}, text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length))) break;
        std::string words(reinterpret_cast<const char*>(text));
        for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string code(reinterpret_cast<const char*>(state));
        if (code == "HYT00" || code == "HYT01" || words.find("locked") != std::string::npos ||
            words.find("busy") != std::string::npos)
            return true;
    }
    return false;
}

// One statement handle, freed with the object. It bounds its waits with the
// driver's query timeout and is the link's running statement meanwhile.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    Link& link;
    explicit Statement(Link& l) : link(l) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, link.dbc, &h))) {
            h = SQL_NULL_HSTMT;
            return;
        }
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kQueryTimeoutSeconds), 0);
        link.running = h;
    }
    ~Statement() {
        if (h == SQL_NULL_HSTMT) return;
        link.running = SQL_NULL_HSTMT;
        SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Throws the statement's diagnostics when r failed.
    void check(SQLRETURN r, const char* what) const {
        if (ok(r)) return;
        std::string text = diagnostics(SQL_HANDLE_STMT, h);
        if (text.empty()) text = std::string(what) + " failed.";
        throw Failure{text};
    }
};

// Fetches the next row: false at the end of the rows; a failure (a table
// locked by another program) throws, never passes for the end.
bool next_row(const Statement& s, const char* what) {
    const SQLRETURN r = SQLFetch(s.h);
    if (r == SQL_NO_DATA) return false;
    s.check(r, what);
    return true;
}

// Texts ended by the terminator, the list by an empty text.
std::vector<std::string> text_list(const char* p) {
    std::vector<std::string> out;
    if (p == nullptr) return out;
    while (*p != 0) {
        out.emplace_back(p);
        p += out.back().size() + 1;
    }
    return out;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string column_text(SQLHSTMT h, SQLUSMALLINT column) {
    char buffer[1024] = {};
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(h, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (!SQL_SUCCEEDED(r) || indicator == SQL_NULL_DATA) return std::string();
    return std::string(buffer);
}

// The database's names of one table: its own spelling, its columns with
// their SQL types, its primary key in key order, and the quote of the
// driver's identifiers.
struct TableInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> columns;
    std::vector<std::string> key;
    std::string quote;

    std::string quoted(const std::string& id) const {
        if (quote.empty()) {
            // No identifier quote: only plain names can be written.
            for (char c : id)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                    throw Failure{"The name " + id + " needs quoting, which this driver does not offer."};
            return id;
        }
        std::string out = quote;
        for (char c : id) {
            out += c;
            if (std::string(1, c) == quote) out += c;
        }
        return out + quote;
    }

    // The database's column of a model's column name: the exact spelling
    // first, then one that differs only in case.
    const std::pair<std::string, int>& column(const std::string& wanted) const {
        for (const auto& c : columns)
            if (c.first == wanted) return c;
        for (const auto& c : columns)
            if (upper(c.first) == upper(wanted)) return c;
        throw Failure{"Column " + wanted + " not found in table " + name + "."};
    }
};

// The text of a table that another program keeps locked; done is "read" or
// "written", what the call was to do with it.
std::string locked_text(const std::string& table, const char* done) {
    return "Table " + table + " could not be " + done + ": the database is locked or busy.";
}

TableInfo table_info(Link& link, const std::string& wanted, const char* done) {
    TableInfo info;
    {
        char quote[8] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(link.dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)) &&
            quote[0] != ' ' && quote[0] != 0)
            info.quote = std::string(1, quote[0]);
    }
    std::vector<std::string> tables;
    {
        Statement s(link);
        s.check(SQLTables(s.h, nullptr, 0, nullptr, 0, (SQLCHAR*)"%", SQL_NTS, nullptr, 0), "Listing the tables");
        while (next_row(s, "Listing the tables")) {
            const std::string type = upper(column_text(s.h, 4));
            if (type.find("TABLE") == std::string::npos && type.find("VIEW") == std::string::npos) continue;
            tables.push_back(column_text(s.h, 3));
        }
    }
    for (const std::string& t : tables)
        if (t == wanted) info.name = t;
    if (info.name.empty())
        for (const std::string& t : tables)
            if (upper(t) == upper(wanted)) {
                info.name = t;
                break;
            }
    if (info.name.empty() && tables.empty()) {
        // A driver may list no tables at all while another program holds
        // the database locked (SQLite's does, after its busy timeout): then
        // the table is looked for once by name.
        Statement probe(link);
        const std::string sql = "SELECT * FROM " + info.quoted(wanted) + " WHERE 1 = 0";
        if (!ok(SQLExecDirect(probe.h, (SQLCHAR*)sql.c_str(), SQL_NTS)) && busy_failure(SQL_HANDLE_STMT, probe.h))
            throw Failure{locked_text(wanted, done)};
    }
    if (info.name.empty()) throw Failure{"Table " + wanted + " not found in the data source."};
    {
        Statement s(link);
        s.check(SQLColumns(s.h, nullptr, 0, nullptr, 0, (SQLCHAR*)info.name.c_str(), SQL_NTS, nullptr, 0),
                "Listing the columns");
        while (next_row(s, "Listing the columns")) {
            if (column_text(s.h, 3) != info.name) continue;  // '_' matches any character
            SQLSMALLINT type = 0;
            SQLLEN indicator = 0;
            SQLGetData(s.h, 5, SQL_C_SSHORT, &type, 0, &indicator);
            info.columns.emplace_back(column_text(s.h, 4), type);
        }
    }
    {
        Statement s(link);
        std::vector<std::pair<int, std::string>> key;
        if (SQL_SUCCEEDED(SQLPrimaryKeys(s.h, nullptr, 0, nullptr, 0, (SQLCHAR*)info.name.c_str(), SQL_NTS))) {
            while (next_row(s, "Listing the primary key")) {
                SQLSMALLINT seq = 0;
                SQLLEN indicator = 0;
                SQLGetData(s.h, 5, SQL_C_SSHORT, &seq, 0, &indicator);
                key.emplace_back(seq, column_text(s.h, 4));
            }
        }
        std::sort(key.begin(), key.end());
        for (auto& k : key) info.key.push_back(k.second);
    }
    return info;
}

bool numeric_type(int type) {
    switch (type) {
        case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT: case SQL_REAL:
        case SQL_DOUBLE: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
            return true;
        default: return false;
    }
}

Link& connected_link(int32_t handle) {
    Link* link = find_link(handle);
    if (link == nullptr || !link->connected) throw Failure{"The database link is not connected to a data source."};
    return *link;
}

// Reads the listed columns row by row: numbers (names false) or texts.
struct Cells {
    std::vector<double> numbers;
    std::vector<std::string> texts;
    int32_t rows = 0;
};

Cells read_columns(int32_t handle, const char* table, const char* columns, bool names) {
    Link& link = connected_link(handle);
    const TableInfo info = table_info(link, table == nullptr ? "" : table, "read");
    const std::vector<std::string> wanted = text_list(columns);
    if (wanted.empty()) throw Failure{"No column names were given for table " + info.name + "."};
    std::vector<std::pair<std::string, int>> cols;
    for (const std::string& w : wanted) cols.push_back(info.column(w));
    // A numeric column is listed twice: its number, and its text to check
    // that the cell holds a number at all (a driver may give a text cell of a
    // typed column as NULL, or the number its text begins with).
    std::vector<SQLUSMALLINT> at(cols.size());
    std::string sql = "SELECT ";
    SQLUSMALLINT listed = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        const bool twice = !names && numeric_type(cols[i].second);
        at[i] = static_cast<SQLUSMALLINT>(listed + 1);
        for (int k = 0; k < (twice ? 2 : 1); ++k)
            sql += (listed++ ? ", " : "") + info.quoted(cols[i].first);
    }
    sql += " FROM " + info.quoted(info.name);
    if (!info.key.empty()) {
        sql += " ORDER BY ";
        for (size_t i = 0; i < info.key.size(); ++i) sql += (i ? ", " : "") + info.quoted(info.key[i]);
    }
    Statement s(link);
    s.check(SQLExecDirect(s.h, (SQLCHAR*)sql.c_str(), SQL_NTS), "Reading the table");
    Cells cells;
    for (;;) {
        const SQLRETURN r = SQLFetch(s.h);
        if (r == SQL_NO_DATA) break;
        s.check(r, "Reading a row");
        ++cells.rows;
        for (size_t c = 0; c < cols.size(); ++c) {
            SQLUSMALLINT k = at[c];
            const std::string where = " in column " + cols[c].first + ", row " + std::to_string(cells.rows) +
                                      " of table " + info.name + ".";
            const bool typed = !names && numeric_type(cols[c].second);
            double number = 0.0;
            SQLLEN number_indicator = 0;
            if (typed) {
                s.check(SQLGetData(s.h, k++, SQL_C_DOUBLE, &number, 0, &number_indicator), "Reading a number");
            }
            char buffer[1024] = {};
            SQLLEN indicator = 0;
            s.check(SQLGetData(s.h, k, SQL_C_CHAR, buffer, sizeof buffer, &indicator), "Reading a value");
            if (names) {
                cells.texts.emplace_back(indicator == SQL_NULL_DATA ? "" : buffer);
                continue;
            }
            if (indicator == SQL_NULL_DATA) throw Failure{"NULL value" + where};
            // All of the text must be the number.
            const char* p = buffer;
            while (*p == ' ' || *p == '\t') ++p;
            char* end = nullptr;
            errno = 0;
            const double x = std::strtod(p, &end);
            // A decimal number only: strtod also reads hexadecimal (0x10).
            const bool decimal = end != nullptr && std::strspn(p, "0123456789+-.eE") >= static_cast<size_t>(end - p);
            while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
            if (end == p || end == nullptr || *end != 0 || !decimal || !std::isfinite(x) ||
                (typed && number_indicator != SQL_NULL_DATA && !std::isfinite(number)))
                throw Failure{"Value '" + std::string(buffer) + "' is not a number" + where};
            // A typed column's number keeps every digit its text may round.
            cells.numbers.push_back(typed && number_indicator != SQL_NULL_DATA ? number : x);
        }
    }
    return cells;
}

// One value of a write: a number, a text or NULL.
struct Cell {
    int kind = 0;  // 0 number, 1 text, 2 NULL
    double number = 0.0;
    std::string text;
};

// Writes rows of cells (row-major, ncol per row) into the m-th rows of the
// table in primary-key order, in one transaction. Returns the table's rows;
// placed = the cells written.
int32_t write_rows(int32_t handle, const char* table, const std::vector<std::string>& wanted,
                   const std::vector<Cell>& cells, bool fill, int32_t& placed) {
    placed = 0;
    Link& link = connected_link(handle);
    const TableInfo info = table_info(link, table == nullptr ? "" : table, "written");
    if (wanted.empty()) throw Failure{"No column names were given for table " + info.name + "."};
    if (info.key.empty())
        throw Failure{"Table " + info.name +
                      " has no primary key to order its rows by."};
    std::vector<std::pair<std::string, int>> cols;
    for (const std::string& w : wanted) cols.push_back(info.column(w));
    std::vector<std::pair<std::string, int>> key;
    for (const std::string& k : info.key) key.push_back(info.column(k));
    const size_t ncol = cols.size();
    const int32_t model_rows = static_cast<int32_t>(cells.size() / ncol);

    // The key of every row, in key order.
    std::vector<std::vector<std::string>> keys;
    {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < key.size(); ++i) sql += (i ? ", " : "") + info.quoted(key[i].first);
        sql += " FROM " + info.quoted(info.name) + " ORDER BY ";
        for (size_t i = 0; i < key.size(); ++i) sql += (i ? ", " : "") + info.quoted(key[i].first);
        Statement s(link);
        const SQLRETURN listed = SQLExecDirect(s.h, (SQLCHAR*)sql.c_str(), SQL_NTS);
        if (!ok(listed) && busy_failure(SQL_HANDLE_STMT, s.h)) throw Failure{locked_text(info.name, "written")};
        s.check(listed, "Reading the table's keys");
        for (;;) {
            const SQLRETURN r = SQLFetch(s.h);
            if (r == SQL_NO_DATA) break;
            if (!ok(r) && busy_failure(SQL_HANDLE_STMT, s.h)) throw Failure{locked_text(info.name, "written")};
            s.check(r, "Reading a key");
            std::vector<std::string> row;
            for (size_t i = 0; i < key.size(); ++i) row.push_back(column_text(s.h, static_cast<SQLUSMALLINT>(i + 1)));
            keys.push_back(row);
        }
    }
    const int32_t table_rows = static_cast<int32_t>(keys.size());
    const int32_t last = fill ? table_rows : std::min(model_rows, table_rows);
    if (last < 1) return table_rows;

    std::string sql = "UPDATE " + info.quoted(info.name) + " SET ";
    for (size_t i = 0; i < ncol; ++i) sql += (i ? ", " : "") + info.quoted(cols[i].first) + " = ?";
    sql += " WHERE ";
    for (size_t i = 0; i < key.size(); ++i) sql += (i ? " AND " : "") + info.quoted(key[i].first) + " = ?";

    SQLSetConnectAttr(link.dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
    struct Autocommit {
        Link& link;
        bool done = false;
        ~Autocommit() {
            if (!done) SQLEndTran(SQL_HANDLE_DBC, link.dbc, SQL_ROLLBACK);
            SQLSetConnectAttr(link.dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0);
        }
    } transaction{link};
    Statement s(link);
    s.check(SQLPrepare(s.h, (SQLCHAR*)sql.c_str(), SQL_NTS), "Preparing the update");
    int32_t written = 0;
    for (int32_t m = 1; m <= last; ++m) {
        // Parameter buffers of this row.
        std::vector<double> numbers(ncol);
        std::vector<std::string> texts(ncol + key.size());
        std::vector<SQLLEN> indicators(ncol + key.size());
        SQLFreeStmt(s.h, SQL_RESET_PARAMS);
        for (size_t c = 0; c < ncol; ++c) {
            Cell cell;
            cell.kind = 2;
            if (m <= model_rows) cell = cells[static_cast<size_t>(m - 1) * ncol + c];
            const SQLUSMALLINT p = static_cast<SQLUSMALLINT>(c + 1);
            SQLRETURN r;
            if (cell.kind == 1) {
                texts[c] = cell.text;
                indicators[c] = static_cast<SQLLEN>(texts[c].size());
                r = SQLBindParameter(s.h, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                     std::max<SQLULEN>(texts[c].size(), 1), 0, (SQLPOINTER)texts[c].c_str(),
                                     static_cast<SQLLEN>(texts[c].size() + 1), &indicators[c]);
            } else {
                numbers[c] = cell.number;
                indicators[c] = cell.kind == 2 ? SQL_NULL_DATA : 0;
                const bool text_column = !numeric_type(cols[c].second) && cell.kind == 2;
                r = text_column ? SQLBindParameter(s.h, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                                   (SQLPOINTER) "", 1, &indicators[c])
                                : SQLBindParameter(s.h, p, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                                   &numbers[c], 0, &indicators[c]);
            }
            s.check(r, "Binding a value");
        }
        for (size_t i = 0; i < key.size(); ++i) {
            const size_t at = ncol + i;
            texts[at] = keys[static_cast<size_t>(m - 1)][i];
            indicators[at] = static_cast<SQLLEN>(texts[at].size());
            const SQLSMALLINT type = static_cast<SQLSMALLINT>(key[i].second == 0 ? SQL_VARCHAR : key[i].second);
            s.check(SQLBindParameter(s.h, static_cast<SQLUSMALLINT>(at + 1), SQL_PARAM_INPUT, SQL_C_CHAR, type,
                                     std::max<SQLULEN>(texts[at].size(), 1), 0, (SQLPOINTER)texts[at].c_str(),
                                     static_cast<SQLLEN>(texts[at].size() + 1), &indicators[at]),
                    "Binding a key");
        }
        const SQLRETURN r = SQLExecute(s.h);
        if (!ok(r) && busy_failure(SQL_HANDLE_STMT, s.h)) throw Failure{locked_text(info.name, "written")};
        s.check(r, "Writing a row");
        if (m <= model_rows) written += static_cast<int32_t>(ncol);
    }
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, link.dbc, SQL_COMMIT))) {
        if (busy_failure(SQL_HANDLE_DBC, link.dbc)) throw Failure{locked_text(info.name, "written")};
        std::string text = diagnostics(SQL_HANDLE_DBC, link.dbc);
        throw Failure{text.empty() ? "Committing the writes failed." : text};
    }
    transaction.done = true;
    placed = written;
    return table_rows;
}

std::string trimmed_name(const char* p, int32_t width) {
    int32_t n = width;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
    int32_t end = 0;
    while (end < n && p[end] != 0) ++end;
    return std::string(p, static_cast<size_t>(end));
}

// The state of a connect that runs on a thread of its own.
struct PendingConnect {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;  // the caller went on: the thread frees the handle
    SQLRETURN result = SQL_ERROR;
};

// Connects link.dbc on a thread of its own while this thread asks the link's
// interrupt check ten times a second. A connect cannot be cancelled: on an
// answer the connect is left to end within the driver's own timeouts and to
// free its handle, the link gets none, and the result is false.
bool connect_watched(Link& link, const std::string& dsn, std::string user, std::string password, SQLRETURN& r) {
    auto pending = std::make_shared<PendingConnect>();
    const SQLHDBC dbc = link.dbc;
    std::thread([pending, dbc, dsn, user, password]() mutable {
        const SQLRETURN result =
            SQLConnect(dbc, (SQLCHAR*)dsn.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(),
                       static_cast<SQLSMALLINT>(user.size()), (SQLCHAR*)password.c_str(),
                       static_cast<SQLSMALLINT>(password.size()));
        std::fill(password.begin(), password.end(), '\0');
        std::lock_guard<std::mutex> lock(pending->mutex);
        if (pending->abandoned) {
            if (SQL_SUCCEEDED(result)) SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            return;
        }
        pending->result = result;
        pending->done = true;
        pending->finished.notify_one();
    }).detach();
    std::fill(password.begin(), password.end(), '\0');
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return pending->done; })) {
        if (link.interrupt_check(link.interrupt_data) != 0) {
            pending->abandoned = true;
            link.dbc = SQL_NULL_HDBC;
            return false;
        }
    }
    r = pending->result;
    return true;
}

}  // namespace

void ODBCINIT(int32_t& link) {
    link = 0;
    auto object = std::make_unique<Link>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &object->env))) {
        object->env = SQL_NULL_HENV;
        return;
    }
    SQLSetEnvAttr(object->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    do {
        g_last = g_last == INT32_MAX ? 1 : g_last + 1;
    } while (g_links.count(g_last) != 0);
    g_links[g_last] = std::move(object);
    link = g_last;
}

void ODBCDSRC(int32_t& handle, const char* source, const char* user, const char* password, int32_t& status,
              char* message, int32_t message_length) {
    status = 0;
    Link* link = find_link(handle);
    if (link == nullptr) {
        status = 1;
        put_message(message, message_length, "The database link was not initialised.");
        return;
    }
    if (link->connected) {
        SQLDisconnect(link->dbc);
        link->connected = false;
    }
    if (link->dbc == SQL_NULL_HDBC && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, link->env, &link->dbc))) {
        link->dbc = SQL_NULL_HDBC;
        status = 1;
        put_message(message, message_length, diagnostics(SQL_HANDLE_ENV, link->env));
        return;
    }
    SQLSetConnectAttr(link->dbc, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)20, 0);
    const std::string dsn = source ? source : "";
    const SQLSMALLINT nuser = static_cast<SQLSMALLINT>(user ? std::strlen(user) : 0);
    const SQLSMALLINT npass = static_cast<SQLSMALLINT>(password ? std::strlen(password) : 0);
    SQLRETURN r = SQL_ERROR;
    if (link->interrupt_check == nullptr) {
        r = SQLConnect(link->dbc, (SQLCHAR*)dsn.c_str(), SQL_NTS, (SQLCHAR*)(user ? user : ""), nuser,
                       (SQLCHAR*)(password ? password : ""), npass);
    } else if (!connect_watched(*link, dsn, std::string(user ? user : ""), std::string(password ? password : ""),
                                r)) {
        status = 1;
        put_message(message, message_length, "The database call was interrupted.");
        return;
    }
    if (SQL_SUCCEEDED(r)) {
        link->connected = true;
        return;
    }
    status = 1;
    std::string text = diagnostics(SQL_HANDLE_DBC, link->dbc);
    if (text.empty()) text = "Unable to connect to data source " + dsn + ".";
    // A driver that repeats what it was given never shows the password.
    if (npass > 0) {
        const std::string secret(password, static_cast<size_t>(npass));
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    put_message(message, message_length, text);
}

// Runs body on a thread of its own while this thread asks the link's
// interrupt check ten times a second; an answer cancels the running statement
// (and any the body starts after it), which makes the body fail.
template <class Body>
void run_watched(Link& link, Body& body) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
            if (!link.cancelled && link.interrupt_check(link.interrupt_data) != 0) link.cancelled = true;
            if (!link.cancelled) continue;
            const SQLHSTMT h = link.running.load();
            if (h != SQL_NULL_HSTMT) SQLCancel(h);
        }
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

// Runs one read or write call's body: a link failure or running out of memory
// becomes the call's failure with its text in the caller's message buffer.
// Returns whether the body ran through.
template <class Body>
bool guarded(int32_t handle, const char* action, char* message, int32_t message_length, Body&& body) {
    Link* link = find_link(handle);
    if (link != nullptr) link->cancelled = false;
    try {
        if (link != nullptr && link->interrupt_check != nullptr) run_watched(*link, body);
        else body();
        return true;
    } catch (const Failure& f) {
        put_message(message, message_length,
                    link != nullptr && link->cancelled ? std::string("The database call was interrupted.") : f.text);
    } catch (const std::bad_alloc&) {
        put_message(message, message_length, std::string("Out of memory ") + action + " the table.");
    }
    return false;
}

void ODBCGETD(int32_t& link, double* values, int32_t& capacity, const char* table, const char* columns,
              int32_t& read, int32_t& needed, int32_t& spare, const char*, const char*, int32_t& status,
              char* message, int32_t message_length) {
    status = 0;
    read = needed = spare = 0;
    if (!guarded(link, "reading", message, message_length, [&] {
            const Cells cells = read_columns(link, table, columns, false);
            needed = static_cast<int32_t>(cells.numbers.size());
            read = std::min(needed, std::max(capacity, 0));
            std::copy_n(cells.numbers.begin(), read, values);
            spare = cells.rows;
        }))
        status = 1;
}

void ODBCGETS(int32_t& link, char* names, int32_t& capacity, int32_t& width, const char* table,
              const char* columns, int32_t& read, int32_t& needed, int32_t& spare, const char*, const char*,
              int32_t& status, char* message, int32_t message_length) {
    status = 0;
    read = needed = spare = 0;
    if (!guarded(link, "reading", message, message_length, [&] {
            const Cells cells = read_columns(link, table, columns, true);
            needed = static_cast<int32_t>(cells.texts.size());
            read = std::min(needed, std::max(capacity, 0));
            const size_t w = static_cast<size_t>(std::max(width, 1));
            for (int32_t i = 0; i < read; ++i) {
                char* out = names + static_cast<size_t>(i) * w;
                std::memset(out, ' ', w);
                const std::string& t = cells.texts[static_cast<size_t>(i)];
                std::memcpy(out, t.data(), std::min(t.size(), w));
            }
            spare = cells.rows;
        }))
        status = 1;
}

void ODBCPUTD(int32_t& link, const double* values, int32_t& count, const char* table, const char* columns,
              int32_t&, int32_t& written, const char*, const char*, int32_t& fill, int32_t& status, char* message,
              int32_t message_length) {
    status = 0;
    written = 0;
    if (!guarded(link, "writing", message, message_length, [&] {
            const std::vector<std::string> cols = text_list(columns);
            std::vector<Cell> cells(static_cast<size_t>(std::max(count, 0)));
            for (size_t i = 0; i < cells.size(); ++i) cells[i].number = values[i];
            if (cols.empty() || cells.size() % cols.size() != 0) throw Failure{"The values do not fill whole rows."};
            write_rows(link, table, cols, cells, fill == 1, written);
        }))
        status = 1;
}

void ODBCPUTS(int32_t& link, const char* names, int32_t& count, int32_t& width, const char* table,
              const char* columns, int32_t&, int32_t& written, const char*, const char*, int32_t& fill,
              int32_t& status, char* message, int32_t message_length) {
    status = 0;
    written = 0;
    if (!guarded(link, "writing", message, message_length, [&] {
            const std::vector<std::string> cols = text_list(columns);
            std::vector<Cell> cells(static_cast<size_t>(std::max(count, 0)));
            const int32_t w = std::max(width, 1);
            for (size_t i = 0; i < cells.size(); ++i) {
                cells[i].kind = 1;
                cells[i].text = trimmed_name(names + i * static_cast<size_t>(w), w);
            }
            if (cols.empty() || cells.size() % cols.size() != 0) throw Failure{"The names do not fill whole rows."};
            write_rows(link, table, cols, cells, fill == 1, written);
        }))
        status = 1;
}

int32_t ODBCPUT(int32_t& link, const char* table, int32_t& ncol, const char* columns, int32_t& nitems,
                const int32_t* kinds, const void* const* items, int32_t& fill, int32_t& rows, int32_t& values,
                char* message) {
    rows = values = 0;
    const bool written = guarded(link, "writing", message, 800, [&] {
            std::vector<std::string> cols = text_list(columns);
            if (ncol >= 1 && static_cast<int32_t>(cols.size()) > ncol) cols.resize(static_cast<size_t>(ncol));
            std::vector<Cell> cells(static_cast<size_t>(std::max(nitems, 0)));
            for (size_t i = 0; i < cells.size(); ++i) {
                if (kinds[i] == 1) {
                    cells[i].kind = 1;
                    cells[i].text = static_cast<const char*>(items[i]);
                } else {
                    cells[i].number = *static_cast<const double*>(items[i]);
                }
            }
            if (cols.empty() || cells.size() % cols.size() != 0)
                throw Failure{"The output items do not fill whole rows of the listed columns."};
            rows = write_rows(link, table, cols, cells, fill == 1, values);
    });
    return written ? 1 : 0;
}

void ODBCSETINTERRUPT(int32_t& handle, int (*check)(void*), void* data) {
    Link* link = find_link(handle);
    if (link == nullptr) return;
    link->interrupt_check = check;
    link->interrupt_data = data;
}

void ODBCEND(int32_t& link) {
    std::unique_ptr<Link> object;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_links.find(link);
        if (it != g_links.end()) {
            object = std::move(it->second);
            g_links.erase(it);
        }
    }
    link = 0;
}

extern "C" const OdbcLinkFunctions* odbclink_functions() {
    static const OdbcLinkFunctions functions{ODBCINIT, ODBCDSRC, ODBCGETD, ODBCGETS,        ODBCPUTD,
                                             ODBCPUTS, ODBCPUT,  ODBCEND,  ODBCSETINTERRUPT};
    return &functions;
}
