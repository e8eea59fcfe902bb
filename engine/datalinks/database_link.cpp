// The database link (see database_link.h).
#include "engine/datalinks/database_link.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/link_arguments.h"
#include "engine/compiler/value_stores.h"
#include "engine/compiler/var_bounds.h"
#include "engine/datalinks/database_export.h"
#include "engine/datalinks/text_output.h"
#include "engine/executor/exec_frame.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/text_utils.h"
#include "odbclink.h"

namespace {

// Also the length told to the link library for ERRTXT2, so that field must hold at least this many
// characters.
constexpr int32_t kMessageRoom = 800;
constexpr char kNoObject[] = "Could not initialize database object.";

// The table through which the link calls below are made. ODBC_LIBRARY hands it out by reference,
// so an entry replaced there counts from the next call on.
ODBC_LINK_CALLS g_calls = ODBC_LIBRARY_DEFAULT();

// Wipes a secret so that the compiler keeps the writes.
void wipe(char* p, size_t n) {
    volatile char* v = p;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

// A credential field as a terminated text.
std::string credential(const char* field, int32_t length) {
    // The clamp keeps a length outside 0 to 127 from reading past the 128-byte field; a negative
    // length gives an empty text.
    return std::string(field, static_cast<size_t>(std::clamp(length, 0, 127)));
}

// The statement's texts, each with its terminator, one after another in a
// character block, and their end positions in an int block.
struct Literals {
    WORKWORD* work;
    PRXTYPE& st;
    BLOCK_HANDLE litend = 0, littext = 0;
    // ntxtlit is both the number of texts and the 1-based place of the last entry in litend.
    int32_t ntxtlit = 0, litend_capacity = 0, littext_capacity = 0, used = 0;
    Literals(WORKWORD* w, PRXTYPE& s) : work(w), st(s) {}
    ~Literals() {
        RLSBLK(st, litend);
        RLSBLK(st, littext);
    }
    bool add(const std::string& text) {
        int32_t s = 0;
        APPEND_TEXT_LITERAL(work, st, littext, used, littext_capacity, text.data(), static_cast<int32_t>(text.size()),
                            s);
        if (s != 0) return false;
        ++ntxtlit;
        if (ntxtlit > litend_capacity) {
            // Room doubles from 16: the first text asks for 16 entries, the 17th for 32. The new
            // capacity is recorded only after SETBLK succeeds.
            int32_t n = std::max(2 * litend_capacity, 16);
            SETBLK(BLKINT, n, work, st, litend, s);
            if (s != 0) return false;
            litend_capacity = n;
        }
        put_int(work, st, litend, ntxtlit, used);
        return true;
    }
    // Counts from 1. In the statements below literal 1 is the data source, 2 the table, and the
    // columns start at 3.
    std::string literal(int32_t k) const { return LINK_LITERAL(work, st, litend, littext, k); }
};

std::string block_text(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h) {
    // An omitted argument becomes an empty text and still takes its place in the list, so the
    // texts after it keep their numbers.
    if (h <= 0) return std::string();
    char buffer[CMDBUF_LEN + 1];
    int32_t length = 0;
    COPY_BLOCK_TEXT(work, st, h, 1, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, CMDBUF_LEN)));
}

// Work blocks of one call, released on every way out.
struct Blocks {
    PRXTYPE& st;
    // Addresses of the handles, not their values: the list is made while the handles are still 0,
    // and the destructor must see what SETBLK stored in them later.
    std::vector<BLOCK_HANDLE*> handles;
    ~Blocks() {
        for (BLOCK_HANDLE* h : handles) RLSBLK(st, *h);
    }
};

// Reads through the link into a block of `per_row` units a row, growing the block to the count the
// link reports until every row fits. `read(room, needed, s)` makes the call.
template <typename Read>
void read_growing(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t per_row, int32_t room, BLOCK_HANDLE& block,
                  int32_t& count, int32_t& status, Read read) {
    status = 0;
    count = 0;
    room = std::max(room, 1);
    for (;;) {
        // Room is counted in entries, the block in units of its kind; a name takes NAMELEN / 8
        // units, a real one.
        int32_t units = room * per_row, s = 0;
        SETBLK(kind, units, work, st, block, s);
        if (s != 0) {
            status = 1;
            return;
        }
        // Cleared before each attempt, so that a text found after a failure belongs to this call.
        SET_ERRTXT2(st, {});
        int32_t needed = 0;
        read(room, needed, s);
        if (s > 0) {
            status = 3;
            return;
        }
        // The callback sets count through the caller's own reference. When the link reports more
        // entries than fitted, the block is enlarged and the whole read starts again, so a partial
        // result is not kept.
        if (count >= needed) return;
        room = needed;
    }
}

}  // namespace

void ODBC_READ_NAMES(WORKWORD* work, PRXTYPE& st, const std::string& table, const std::string& columns,
                     int32_t room, BLOCK_HANDLE& names, int32_t& count, int32_t& status) {
    read_growing(work, st, BLKNAME8, NAMELEN / 8, room, names, count, status,
                 [&](int32_t rows, int32_t& needed, int32_t& s) {
                     int32_t width = NAMELEN, spare = 0;
                     // The block address is taken inside the callback because SETBLK runs before
                     // each attempt and may have moved the block.
                     g_calls.gets(st.ODBCLINKW, reinterpret_cast<char*>(block_addr(work, st, names)), rows, width,
                                  table.c_str(), columns.c_str(), count, needed, spare, "", "", s, st.ERRTXT2,
                                  kMessageRoom);
                 });
}

void ODBC_READ_VALUES(WORKWORD* work, PRXTYPE& st, const std::string& table, const std::string& columns,
                      int32_t room, BLOCK_HANDLE& values, int32_t& count, int32_t& status) {
    read_growing(work, st, BLKREAL8, 1, room, values, count, status,
                 [&](int32_t rows, int32_t& needed, int32_t& s) {
                     int32_t spare = 0;
                     g_calls.getd(st.ODBCLINKW, reinterpret_cast<double*>(block_addr(work, st, values)), rows,
                                  table.c_str(), columns.c_str(), count, needed, spare, "", "", s, st.ERRTXT2,
                                  kMessageRoom);
                 });
}

const ODBC_LINK_CALLS& ODBC_LIBRARY_DEFAULT() {
    // The entries must follow the member order of ODBC_LINK_CALLS. ODBCINIT and ODBCEND have the
    // same signature, so exchanging them would still compile. Being a local static, the table is
    // built on first use, which g_calls needs for its own initialization.
    static const ODBC_LINK_CALLS calls{ODBCINIT, ODBCDSRC, ODBCGETD, ODBCGETS, ODBCPUTD,
                                       ODBCPUTS, ODBCPUT,  ODBCEND,  ODBCSETINTERRUPT};
    return calls;
}

ODBC_LINK_CALLS& ODBC_LIBRARY() { return g_calls; }

void SAME_DATA_SOURCE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& same) {
    same = 0;
    // A kept length of 0 means that no source is open, so an empty source name does not match even
    // itself and is opened anew each time.
    if (st.DSNAMEH <= 0 || st.DSNAMELEN <= 0 || length != st.DSNAMELEN) return;
    const char* kept = reinterpret_cast<const char*>(block_addr(work, st, st.DSNAMEH));
    if (std::memcmp(kept, text, static_cast<size_t>(length)) == 0) same = 1;
}

// DSNAMEH stays allocated for the next ODBC_OPEN to resize; the zero length alone marks its
// contents as void.
void ODBC_CLOSE(PRXTYPE& st) {
    if (st.ODBCLINKW != 0) g_calls.end(st.ODBCLINKW);
    st.ODBCLINKW = 0;
    st.DSNAMELEN = 0;
}

// Leaves either an open link with its source name kept, or, on failure, no link and DSNAMELEN 0.
// The text must lie outside the engine's blocks, because SETBLK may move those before the text is
// copied.
void ODBC_OPEN(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status) {
    status = 0;
    length = std::max(length, 0);
    if (st.DSNAMELEN > 0) {
        // Only the source name is compared: a user id or password changed through DBUSER while the
        // source is open is first used at the next real open.
        int32_t same = 0;
        SAME_DATA_SOURCE(work, st, text, length, same);
        if (same == 1) return;
    }
    ODBC_CLOSE(st);
    g_calls.init(st.ODBCLINKW);
    if (st.ODBCLINKW == 0) {
        SET_ERRTXT2(st, kNoObject);
        status = ODBC_OPEN_NO_OBJECT;
        return;
    }
    SET_ERRTXT2(st, {});
    // A read of a table that another program keeps locked waits on the
    // engine's interrupt poll too (Ctrl-C, the run-time limit).
    if (g_calls.set_interrupt != nullptr) {
        // The lambda captures nothing, so that it converts to the plain function pointer the
        // library takes; the engine state travels as the data argument. The link keeps that
        // pointer, so st must stay in place until the link ends.
        g_calls.set_interrupt(st.ODBCLINKW, [](void* state) {
            return CHECK_INTERRUPT(*static_cast<PRXTYPE*>(state)) > 0 ? 1 : 0;
        }, &st);
    }
    std::string source(text, static_cast<size_t>(length));
    std::string user = credential(st.ODBCUSER, st.ODBCUSERLEN);
    std::string password = credential(st.ODBCPWD, st.ODBCPWDLEN);
    int32_t s = 0;
    g_calls.dsrc(st.ODBCLINKW, source.c_str(), user.c_str(), password.c_str(), s, st.ERRTXT2, kMessageRoom);
    // Done before the status is looked at, so that the refused path passes through it too.
    wipe(password.data(), password.size());
    if (s > 0) {
        // The object of a failed connect ends with it: the next open starts
        // afresh with a new object.
        ODBC_CLOSE(st);
        status = ODBC_OPEN_REFUSED;
        return;
    }
    // At least one character, so that an empty source name does not ask for a block of size 0.
    int32_t count = std::max(length, 1);
    SETBLK(BLKCHAR, count, work, st, st.DSNAMEH, s);
    if (s != 0) {
        ODBC_CLOSE(st);
        status = ODBC_OPEN_NO_OBJECT;
        return;
    }
    std::memcpy(block_addr(work, st, st.DSNAMEH), text, static_cast<size_t>(length));
    // Set last, since a positive length is what tells the next call that the link can be reused.
    st.DSNAMELEN = length;
}

void ODBC_ENGINE_END(PRXTYPE& st) {
    ODBC_CLOSE(st);
    // The whole field is overwritten, not just its current length, because a longer earlier entry
    // may have left characters behind.
    wipe(st.ODBCPWD, sizeof st.ODBCPWD);
    wipe(st.ODBCUSER, sizeof st.ODBCUSER);
    st.ODBCPWDLEN = st.ODBCUSERLEN = 0;
}

void DBUSER(PRXTYPE& st, int32_t mode, char* user, char* password) {
    // Holds the length by reference, so that storing in mode 1 updates the engine state itself.
    struct Field {
        char* field;
        int32_t& length;
        char* text;
    } fields[2] = {{st.ODBCUSER, st.ODBCUSERLEN, user}, {st.ODBCPWD, st.ODBCPWDLEN, password}};
    for (Field& f : fields) {
        if (mode == 1) {
            // At most 127 characters: the field keeps room for its terminator.
            int32_t n = 0;
            while (n < 127 && f.text[n] != TXTSENTINEL) ++n;
            std::memcpy(f.field, f.text, static_cast<size_t>(n));
            f.field[n] = TXTSENTINEL;
            f.length = n;
        } else {
            // With at most 127 characters copied, the terminator lands at index 127 at the latest,
            // the last byte of the caller's buffer.
            const int32_t n = std::clamp(f.length, 0, 127);
            std::memcpy(f.text, f.field, static_cast<size_t>(n));
            f.text[n] = TXTSENTINEL;
        }
    }
}

// Checks that the objects share one set, lets ODBCARGS complete the texts and the object list,
// opens the source, and reads all values before storing any. A failed read or a wrong count
// therefore leaves the objects unchanged.
void ODBC_INPUT(WORKWORD* work, PRXTYPE& st, const int32_t* objects, const int32_t* tags, int32_t n,
                const BLOCK_HANDLE* texts, int32_t ntexts, int32_t& status) {
    status = 0;
    // The objects, their kinds and their common set.
    std::vector<int32_t> kinds(static_cast<size_t>(std::max(n, 0)));
    // -1 means no object seen yet, 0 a scalar, above 0 the common set. A scalar after an attribute
    // over set 5 gives 0 against 5 and ends with status 5.
    int32_t set = -1;
    for (int32_t i = 0; i < n; ++i) {
        int32_t kind = LINK_KIND_SET, s = objects[i];
        if (tags[i] == TAG_ATTRIBUTE) {
            kind = 4;
            s = get_int(work, st, st.ATTRSETH, objects[i]);
        } else if (tags[i] == TAG_VARIABLE) {
            kind = 0;
            s = 0;
        }
        kinds[static_cast<size_t>(i)] = kind;
        if (set >= 0 && s != set) {
            status = 5;
            return;
        }
        set = s;
    }
    // With no objects in the list the rest runs as for scalars.
    set = std::max(set, 0);
    Literals lits(work, st);
    for (int32_t k = 0; k < ntexts; ++k)
        if (!lits.add(block_text(work, st, texts[k]))) {
            status = 1;
            return;
        }
    BLOCK_HANDLE linkobj = 0, linkkind = 0, values = 0;
    Blocks release{st, {&linkobj, &linkkind, &values}};
    int32_t count = std::max(n, 1), s = 0;
    SETBLK(BLKINT, count, work, st, linkobj, s);
    if (s == 0) SETBLK(BLKINT, count, work, st, linkkind, s);
    if (s != 0) {
        status = 1;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        put_int(work, st, linkobj, i + 1, objects[i]);
        put_int(work, st, linkkind, i + 1, kinds[static_cast<size_t>(i)]);
    }
    // ODBCARGS takes kept and the two blocks and may alter them, so from here on kept and linkobj
    // count, not n and objects.
    int32_t kept = n, capacity = n, dsn = 0, table = 0, columns = 0;
    ODBCARGS(work, st, set, 0, kept, capacity, lits.litend, lits.littext, lits.ntxtlit, lits.litend_capacity,
             lits.littext_capacity, linkobj, linkkind, dsn, table, columns, s);
    if (s != 0) {
        // Code 2 of ODBCARGS is the memory failure, which this method reports as 1; its other
        // codes become 2, bad arguments.
        status = s == 2 ? 1 : 2;
        return;
    }
    const std::string source = lits.literal(1);
    ODBC_OPEN(work, st, source.data(), static_cast<int32_t>(source.size()), s);
    if (s != 0) {
        status = s == ODBC_OPEN_NO_OBJECT ? 1 : 3;
        return;
    }
    const int32_t members = set > 0 ? get_int(work, st, st.SETCARDH, set) : 1;
    // One value per member and object: 3 members and 2 objects expect 6 values, read from the
    // columns in literals 3 and 4.
    const int32_t expected = set > 0 ? members * kept : kept;
    const std::string table_name = lits.literal(2);
    const std::string column_list = LINK_COLUMN_LIST(work, st, lits.litend, lits.littext, 3, 2 + kept);
    int32_t read = 0;
    ODBC_READ_VALUES(work, st, table_name, column_list, expected, values, read, s);
    if (s != 0) {
        status = s;
        return;
    }
    if (read != expected) {
        // Values came although none were expected. When nothing was expected and nothing came, the
        // counts agree and the method returns with status 0.
        if (expected == 0) {
            status = 8;
            return;
        }
        // The message names the first object read.
        std::string name;
        if (n >= 1) OUTPUT_OBJECT_NAME(work, st, objects[0], kinds[0], name);
        SET_ERRTXT2(st, name);
        st.ERRIA2 = read;
        st.ERRIA3 = expected;
        status = 4;
        return;
    }
    if (read == 0 || kept == 0) return;
    // Row r holds member r's values of the objects in list order; they are
    // fixed as CALC values are.
    const double* row_major = reinterpret_cast<const double*>(block_addr(work, st, values));
    // With 6 values and 2 objects there are 3 rows; the second object (i = 1) takes the values at
    // 1, 3 and 5.
    const int32_t rows = read / kept;
    std::vector<double> column(static_cast<size_t>(rows));
    for (int32_t i = 0; i < kept; ++i) {
        const int32_t o = get_int(work, st, linkobj, i + 1);
        if (set == 0) {
            FIX_VAR_VALUE(work, st, o, row_major[i], 0);
            continue;
        }
        for (int32_t r = 0; r < rows; ++r) column[static_cast<size_t>(r)] = row_major[r * kept + i];
        STORE_VAR_VALUES(work, st, o, column.data(), rows, 0);
        // Looked up again in case storing the column moved the blocks. The column itself is a
        // vector outside them.
        row_major = reinterpret_cast<const double*>(block_addr(work, st, values));
    }
}

// Follows the same path as ODBC_INPUT, but turns each failure into a message number and leaves the
// storing of the members to STORE_LINKED_SET_MEMBERS.
int32_t ODBC_SET_INPUT(WORKWORD* work, PRXTYPE& st, int32_t set, const BLOCK_HANDLE* texts, int32_t ntexts) {
    Literals lits(work, st);
    for (int32_t k = 0; k < ntexts; ++k)
        if (!lits.add(block_text(work, st, texts[k]))) return ERR_GENERATOR_OUT_OF_MEMORY;
    BLOCK_HANDLE linkobj = 0, linkkind = 0, names = 0;
    Blocks release{st, {&linkobj, &linkkind, &names}};
    // One column per index position of a derived set (its index sets), one
    // for a primitive set (the set itself), as a DATA statement reads them.
    const int32_t positions = get_int(work, st, st.SETIXBEGH, set + 1) - get_int(work, st, st.SETIXBEGH, set);
    const int32_t n = std::max(positions, 1);
    int32_t s = 0, room = n;
    SETBLK(BLKINT, room, work, st, linkobj, s);
    if (s == 0) SETBLK(BLKINT, room, work, st, linkkind, s);
    if (s != 0) return ERR_GENERATOR_OUT_OF_MEMORY;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t column =
            positions >= 1 ? get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, set) + j - 1) : set;
        put_int(work, st, linkobj, j, column);
        put_int(work, st, linkkind, j, LINK_KIND_SET);
    }
    int32_t kept = n, capacity = n, dsn = 0, table = 0, columns = 0;
    ODBCARGS(work, st, set, 2, kept, capacity, lits.litend, lits.littext, lits.ntxtlit, lits.litend_capacity,
             lits.littext_capacity, linkobj, linkkind, dsn, table, columns, s);
    if (s == 1) return ERR_INVALID_ARGUMENT_LIST_ODBC;
    if (s != 0) return ERR_GENERATOR_OUT_OF_MEMORY;
    const std::string source = lits.literal(1);
    ODBC_OPEN(work, st, source.data(), static_cast<int32_t>(source.size()), s);
    if (s == ODBC_OPEN_NO_OBJECT) return ERR_GENERATOR_OUT_OF_MEMORY;
    if (s != 0) return ERR_ODBC_SERVER_RETURNED_ERROR;
    int32_t count = 0;
    // The number of members is not known beforehand, so 100 names is a first try: a table of 250
    // names is read twice, the second time with room for 250.
    ODBC_READ_NAMES(work, st, lits.literal(2), LINK_COLUMN_LIST(work, st, lits.litend, lits.littext, 3, 2 + kept),
                    100, names, count, s);
    if (s == 1) return ERR_GENERATOR_OUT_OF_MEMORY;
    if (s != 0) return ERR_ODBC_SERVER_RETURNED_ERROR;
    return STORE_LINKED_SET_MEMBERS(work, st, set, names, count);
}

// Completes the argument list through ODBCARG3, opens the source, builds the list of object names
// and hands everything to ODBCEXP, whose status goes back unchanged.
void ODBC_OUTPUT(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE* texts, const int32_t* items, int32_t ntexts,
                 int32_t nobjects, const int32_t* ivals, int32_t& status) {
    status = 0;
    Literals lits(work, st);
    for (int32_t k = 0; k < ntexts; ++k)
        if (!lits.add(block_text(work, st, texts[k]))) {
            status = 3;
            return;
        }
    LINK_OBJECT_LIST list;
    BLOCK_HANDLE names = 0;
    // Refers to the list and the name handle instead of copying them, so that blocks exchanged by
    // ODBCARG3 are the ones released.
    struct Release {
        PRXTYPE& st;
        LINK_OBJECT_LIST& list;
        BLOCK_HANDLE& names;
        ~Release() {
            RLSBLK(st, list.obj);
            RLSBLK(st, list.kind);
            RLSBLK(st, names);
        }
    } release{st, list, names};
    int32_t count = std::max(nobjects, 1), s = 0;
    SETBLK(BLKINT, count, work, st, list.obj, s);
    if (s == 0) SETBLK(BLKINT, count, work, st, list.kind, s);
    if (s != 0) {
        status = 3;
        return;
    }
    for (int32_t i = 0; i < nobjects; ++i) {
        // The caller's items are flat pairs counted from 0, the blocks count from 1: items[2] and
        // items[3] become entry 2 of the two lists.
        put_int(work, st, list.obj, i + 1, items[2 * i]);
        put_int(work, st, list.kind, i + 1, items[2 * i + 1]);
    }
    int32_t dsn = 0, table = 0, columns = 0, nlitout = 0;
    ODBCARG3(work, st, nobjects, lits.litend, lits.littext, lits.ntxtlit, lits.litend_capacity,
             lits.littext_capacity, list, dsn, table, columns, nlitout, s);
    // ODBCARG3 numbers its failures differently from the statement, so each code is translated:
    // its 4, for example, becomes 2, an index without a column.
    switch (s) {
        case 0: break;
        case 1: status = 11; return;
        case 2: status = 3; return;
        case 3: status = 8; return;
        case 4: status = 2; return;
        default: status = 7; return;
    }
    const std::string source = lits.literal(1);
    ODBC_OPEN(work, st, source.data(), static_cast<int32_t>(source.size()), s);
    if (s != 0) {
        status = s == ODBC_OPEN_NO_OBJECT ? 3 : 4;
        return;
    }
    const std::string table_name = lits.literal(2);
    // Every literal from 3 to the last is a column here. The number of items cannot bound the
    // list, as a set may fill one column per index position.
    const std::string column_list = LINK_COLUMN_LIST(work, st, lits.litend, lits.littext, 3, lits.ntxtlit);
    // The objects' names, each ended by the terminator; an object number
    // below 1 is a single status value, handed on as the item count.
    std::string object_names;
    int32_t npairs = nobjects;
    for (int32_t i = 0; i < nobjects; ++i) {
        const int32_t o = items[2 * i], kind = items[2 * i + 1];
        if (o < 1) {
            // An object number of -2, for example, makes npairs -2, which ODBCEXP takes as one
            // status value; such an item adds no name.
            npairs = o;
            continue;
        }
        std::string name;
        // Kinds above 13 other than LINK_KIND_INDEX are refused before a name is looked up.
        if (kind > 13 && kind != LINK_KIND_INDEX) {
            status = 7;
            return;
        }
        if (!OUTPUT_OBJECT_NAME(work, st, o, kind, name)) {
            status = 7;
            return;
        }
        name.erase(0, name.find_first_not_of(' '));
        object_names += name + '\0';
    }
    // An empty name closes the list: COST and QTY become COST, terminator, QTY, terminator,
    // terminator. No length is passed along, so the terminators alone divide the names.
    object_names += '\0';
    CMPACT(work, st);
    // The texts are strings outside the blocks, so their addresses hold even if CMPACT moves
    // blocks. Print 0 keeps ODBCEXP from writing messages itself, and without objects handle 0
    // stands for all items of kind 0.
    ODBCEXP(work, st, npairs, source.c_str(), static_cast<int32_t>(source.size()), table_name.c_str(),
            static_cast<int32_t>(table_name.size()), object_names.c_str(), column_list.c_str(),
            nobjects > 0 ? list.kind : 0, 0, ivals, status);
}
