// Optional parts of the program built as shared modules beside the libraries
// (the integer, nonlinear and dense-algebra solvers with the large libraries
// they need), opened by absolute path the first time a run needs them, so
// that a run that never does (an LP, a script without a solve) does not pay
// for linking them at start-up.
#pragma once

#include <string>

namespace praxo_modules {

// Where a module lives: beside the engine's shared libraries (the solver
// module, the data links: in lib/, also when praxo holds the engine itself)
// or beside the program (praxo's chart module, in bin/).
enum class Beside { libraries, program };

// The module's handle, opened once from its folder, found from the library
// or program that holds this code (a module's own dependencies are found
// through its run path); null when the file is missing or cannot be loaded.
// Thread-safe.
void* open_module(const char* file_name, Beside beside = Beside::libraries);

// The address of an exported symbol of the module, or null (missing module
// or symbol).
void* module_symbol(const char* file_name, const char* symbol, Beside beside = Beside::libraries);

// Why the last failed open failed: the module's full path and the system's
// reason; empty when none failed.
std::string last_failure();

}  // namespace praxo_modules
