// Stand-in until the hidden-model cipher exists: enciphered model text can be
// neither read nor written. Both routines say so (message 152) and return
// HIDDEN_MODEL_NOT_AVAILABLE, so that enciphered lines are never taken as
// plain model text and no model is written in the clear in place of a hidden
// one. Weak: the real routines replace these.
#include "engine/commands/hidden_model.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) void READ_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, int32_t, char*,
                                             int32_t& password_length, int32_t& status) {
    password_length = 0;
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    status = HIDDEN_MODEL_NOT_AVAILABLE;
}

__attribute__((weak)) void WRITE_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, const char*, int32_t,
                                              int32_t& status) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    status = HIDDEN_MODEL_NOT_AVAILABLE;
}
