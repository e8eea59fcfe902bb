// The binding of the R bridge library PRAXR1: one loader and thin wrappers.
// Each wrapper looks its entry up by name at every call and passes its
// arguments through. module and conn are the two words of the R link in the
// state record (RLINKLIB, RLINK).
//
// Result codes: 0 success; 1 when the library or the entry is missing
// (R_LINK_QUERY: 4); otherwise the library's own code: 1 a failed call,
// 2 R's home is unknown, 3 R cannot be found or started, 5 the R object is
// not numeric, 6 the interrupt check stopped the call (R has been ended).
#pragma once

#include <cstdint>

// The bridge's file name beside the program.
inline constexpr const char* R_BRIDGE_LIBRARY_FILE = "libpraxr1.so";

constexpr int32_t R_BRIDGE_MISSING = 1;
constexpr int32_t R_QUERY_ENTRY_MISSING = 4;
constexpr int32_t R_BRIDGE_INTERRUPTED = 6;

// Opens the bridge from the running program's directory (absolute path);
// its module handle, or 0.
intptr_t LOAD_R_LINK_DLL();
// The same from the given directory (ending in '/').
intptr_t LOAD_R_LINK_DLL_FROM(const char* directory);

// Loads the library and opens a connection: on 0 both are set; else both 0.
int32_t R_LINK_INIT(intptr_t& module, intptr_t& conn);
// As R_LINK_INIT with an already opened module (0: the library is missing).
int32_t R_LINK_INIT_MODULE(intptr_t library, intptr_t& module, intptr_t& conn);

int32_t R_LINK_QUERY(intptr_t module, intptr_t conn, const char* text);
// Gives the connection the check that its calls ask while they wait for R
// (a nonzero answer ends R); nothing when the entry is missing.
void R_LINK_SET_INTERRUPT_CHECK(intptr_t module, intptr_t conn, int (*check)(void*), void* data);
// Deletes the connection; nothing when the entry is missing.
void R_LINK_DELETE(intptr_t module, intptr_t conn);
// ndims below 0: sizes only (dims not passed).
int32_t R_LINK_GET_DIMENSIONS(intptr_t module, intptr_t conn, const char* name, int32_t& ndims, int32_t* dims,
                              int32_t& length);
// count below 0: the length only (values not passed).
int32_t R_LINK_GET_NUMERIC(intptr_t module, intptr_t conn, const char* name, int32_t& count, double* values);
int32_t R_LINK_GET_TEXT_SIZES(intptr_t module, intptr_t conn, const char* name, int32_t& count, int32_t& nchars);
int32_t R_LINK_GET_TEXT(intptr_t module, intptr_t conn, const char* name, int32_t& count, int32_t* offsets,
                        int32_t& nchars, char* text);
int32_t R_LINK_PUT_NUMERIC(intptr_t module, intptr_t conn, const char* name, int32_t ndims, const int32_t* dims,
                           int32_t count, const double* values);
int32_t R_LINK_PUT_STRINGS(intptr_t module, intptr_t conn, const char* name, int32_t npos, int32_t count,
                           const char* texts);
// length: room in text on entry, the text's length on return (0 when the
// entry is missing or the call fails).
int32_t R_LINK_LAST_ERROR(intptr_t module, intptr_t conn, int32_t& length, char* text);
// R's missing-value number (0.0 on a failure).
int32_t R_LINK_GET_NA(intptr_t module, intptr_t conn, double& value);
