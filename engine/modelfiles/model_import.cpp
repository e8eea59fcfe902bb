// Model-file import (see model_import.h).
#include "engine/modelfiles/model_import.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_text_handover.h"
#include "engine/generator/api_params.h"
#include "engine/generator/option_transfer.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/import_order.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/equiv_model.h"
#include "engine/modelfiles/model_file_support.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"

void IMPORT_MODEL_FILE_CMD(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t mps_format) {
    char name[801];
    int32_t length = 0;
    ASK_FILE_NAME(st, name, length);
    if (length == 0) return;
    if (!FILE_EXISTS(name)) {
        SET_ERRTXT(st, name);
        ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
        return;
    }
    int32_t status = 0;
    LOADMPFILE(work, st, name, length, kind, mps_format, status);
}

namespace {

// Reads the file into the model st.KSMODEL; the library's code.
int read_file(PRXTYPE& st, const char* name, int32_t kind, int32_t mps_format) {
    switch (kind) {
        case MODEL_FILE_MPS: return W_KSreadMPSFile(&st.KSMODEL, name, mps_format);
        case MODEL_FILE_MPI: return W_KSreadMPIFile(&st.KSMODEL, name);
        default: {
            const int rc = W_KSreadLPFile(&st.KSMODEL, name);
            char empty[1] = {0};
            if (rc == 0) W_KSloadNameData_TITLE(&st.KSMODEL, empty);  // an LP file carries no title
            return rc;
        }
    }
}

// Reports the library's verdict on the file; the import status.
int32_t judge_read(WORKWORD* work, PRXTYPE& st, int rc, const std::string& file, int32_t kind) {
    if (rc == 0) return IMPORT_DONE;
    if (rc == KSERR_FILE_NOT_FOUND || rc == KSERR_CANNOT_OPEN_FILE) {
        SET_ERRTXT(st, file.substr(0, 200).c_str());
        ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
        return IMPORT_NO_FILE;
    }
    int line = 0;
    char text[KS_MAX_ERROR_MESSAGE_LENGTH + 1] = {0};
    if (W_KSgetFileError(&st.KSMODEL, &line, text) != 0) line = 0;
    st.ERRIA1 = line;
    // A zero byte: the message says so; the line's text would be shown cut at it.
    const bool nul = rc == KSERR_FILE_HOLDS_NUL;
    st.ERRIA2 = nul ? 1 : 0;
    SET_ERRTXT2(st, kind == MODEL_FILE_LP || nul ? std::string() : "    " + std::string(text).substr(0, 196));
    ERRMSH(work, st, ERR_ERROR_MPS_MPI_LP);
    return IMPORT_BAD_FILE;
}

}  // namespace

void LOADMPFILE(WORKWORD* work, PRXTYPE& st, const char* name, int32_t name_length, int32_t kind,
                int32_t mps_format, int32_t& status) {
    int32_t n = 0;
    while (n < name_length && name[n] != TXTSENTINEL) ++n;
    const std::string file(name, static_cast<size_t>(n));
    if (kind < MODEL_FILE_MPS || kind > MODEL_FILE_LP) {
        st.ERRIA1 = 0;
        st.ERRIA2 = 0;
        SET_ERRTXT2(st, "");
        ERRMSH(work, st, ERR_ERROR_MPS_MPI_LP);
        status = IMPORT_BAD_FILE;
        return;
    }
    const int32_t saved_linearization = st.LNRISE;
    st.LNRISE = 1;
    // A new model beside the old one: the old one stays until the import succeeded.
    if (st.KSENV == 0 && !is_true(CREATEKORVA(st))) {
        ERRMSH(work, st, ERR_UNABLE_CREATE_MODEL_DATA);
        st.LNRISE = saved_linearization;
        status = IMPORT_NO_MODEL;
        return;
    }
    int error = 0;
    const intptr_t old_model = st.KSMODEL;
    st.KSMODEL = W_KScreateModel(&st.KSENV, &error);
    if (error != 0 || st.KSMODEL == 0) {
        st.KSMODEL = old_model;
        ERRMSH(work, st, ERR_UNABLE_CREATE_MODEL_DATA);
        st.LNRISE = saved_linearization;
        status = IMPORT_NO_MODEL;
        return;
    }
    PASS_SOLVER_OPTIONS(st);
    APPLY_API_PARAMS(work, st);
    const int rc = read_file(st, file.c_str(), kind, mps_format);
    st.OBJROW = 1;
    status = judge_read(work, st, rc, file, kind);
    int32_t lines = 0;
    BLOCK_HANDLE ends = 0, text = 0;
    std::vector<std::string> column_names;
    if (status == IMPORT_DONE) GENERATE_EQUIV_MODEL(work, st, lines, ends, text, LTRUE, 0, status, &column_names);
    if (status == IMPORT_DONE) {
        int32_t s = 0;
        INSTALL_MODEL_TEXT(work, st, lines, ends, text, s);
        if (s != 0) {
            ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
            status = IMPORT_NOT_INSTALLED;
        }
    }
    // Generation numbers the columns in the file's order; without memory for
    // the list they take the text's order, which solves the same model.
    if (status == IMPORT_DONE) KEEP_IMPORTED_COLUMN_ORDER(work, st, column_names);
    if (status == IMPORT_DONE) {
        intptr_t old = old_model;
        if (old != 0) W_KSdeleteModel(&old);
    } else {  // the old solver model comes back
        W_KSdeleteModel(&st.KSMODEL);
        st.KSMODEL = old_model;
    }
    host().KSBREMV();
    st.LNRISE = saved_linearization;
    RLSBLK(st, ends);
    RLSBLK(st, text);
}
