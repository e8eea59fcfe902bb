/*
 * Ends a long listing early at the user's request: the poll asks the host and, on a positive flag,
 * writes the closing lines and message before returning true.
 */
#include "engine/kernel/listing_interrupt.h"

#include <cstring>

#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"

void LISTING_TRUNCATED(WORKWORD* work, PRXTYPE& st) {
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    const char* mark = "<...truncated...>";
    WRITE_LINE(st, st.OUTUNIT, mark, static_cast<int32_t>(std::strlen(mark)));
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    ERRMSH(work, st, ERR_USER_INTERRUPT);
}

bool LISTING_INTERRUPTED(WORKWORD* work, PRXTYPE& st) {
    int flag = 0;
    host().USERINTERRUPT(st.APILINK, &flag);
    // The flag starts at 0, so a host that leaves it alone lets the listing go on.
    if (flag <= 0) return false;
    LISTING_TRUNCATED(work, st);
    return true;
}
