// Optional parts of the program built as shared modules beside the libraries
// (the integer, nonlinear and dense-algebra solvers with the large libraries
// they need), opened by absolute path the first time a run needs them, so
// that a run that never does (an LP, a script without a solve) does not pay
// for linking them at start-up.
#pragma once

#include <string>

namespace praxo_modules {

// The module's handle, opened once from the folder of the library that
// holds this code (a module's own dependencies are found through its run
// path); null when the file is missing or cannot be loaded. Thread-safe.
void* open_module(const char* file_name);

// The address of an exported symbol of the module, or null (missing module
// or symbol).
void* module_symbol(const char* file_name, const char* symbol);

// Makes the whole of the system's LAPACK reachable by the libraries opened
// after this call. praxo starts with a LAPACK of two routines in its place
// (platform/lazylapack): a library that needs more of it (the solver module,
// R, a user's library) is opened only after this; elsewhere it does nothing.
void load_system_lapack();

// Why the last failed open failed: the module's full path and the system's
// reason; empty when none failed.
std::string last_failure();

}  // namespace praxo_modules
