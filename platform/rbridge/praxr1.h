// PRAXR1, the R bridge: a small shared library that the engine opens by
// absolute path from the program's directory and binds entry by entry. R
// itself runs in a separate process (`Rscript --vanilla` with a server script
// of ours), reached over two pipes; nothing of R is linked here.
//
// Result codes of every entry: 0 done; 1 a failed call (R's error text is
// kept for RPraxoGetLastErrorMessage); 3 R cannot be found or started; 5 the
// R object is not numeric; 6 the interrupt check answered while R worked: R
// was ended and the connection can only be deleted. Numbers cross in R's order (first index fastest);
// texts are NUL-ended and laid end to end.
#pragma once

#include <cstdint>

extern "C" {

// File name of the library beside the program.
#define PRAXR1_LIBRARY_FILE "libpraxr1.so"

// Starts R and gives the connection handle in *conn (0 on failure).
int RPraxoInit(intptr_t* conn);
// Ends the R process and frees the connection.
void RPraxoDelete(intptr_t conn);
// Runs one text of R code in R's global environment.
int RPraxoQuery(intptr_t conn, const char* text);
// Dimension count and length of an R object; with *ndims >= 0 on entry and
// dims given, dims receives up to *ndims extents. A plain vector has one
// dimension, its length.
int RPraxoGetObjectDimensions(intptr_t conn, const char* name, int* ndims, int* dims, int* length);
// With values null: *count = the object's length. Otherwise up to *count
// values (column-major) and *count = the length. Integer and logical
// vectors count as numeric; R's NA stays R's NA.
int RPraxoGetNumericObject(intptr_t conn, const char* name, int* count, double* values);
// With text null: *count texts and *nchars characters (NULs included).
// Otherwise text receives them (at most *nchars characters) and offsets, when
// given, the start and length of each (2 entries per text).
int RPraxoGetTextObject(intptr_t conn, const char* name, int* count, int* offsets, int* nchars, char* text);
// Assigns a numeric object: ndims extents, count values in R's order.
int RPraxoPutNumericObject(intptr_t conn, const char* name, int ndims, const int* dims, int count,
                           const double* values);
// Assigns count x npos texts (npos per record, record after record): a
// character vector for npos 1, else a matrix of count rows.
int RPraxoPutStrings(intptr_t conn, const char* name, int npos, int count, const char* texts);
// While a call waits for R, check(data) is asked about ten times a second; a
// nonzero answer ends R's process group and the call with code 6.
int RPraxoSetInterruptCheck(intptr_t conn, int (*check)(void*), void* data);
// R's text of the last failed call: *length = capacity in, length out.
int RPraxoGetLastErrorMessage(intptr_t conn, int* length, char* buffer);
// R's missing-value number.
int RPraxoGetNAReal(intptr_t conn, double* value);
}
