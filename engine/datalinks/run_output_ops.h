// The output operations after a solve: the data-output statements of the
// model's DATA sections (the operation list OPWORDH/OPENDH, written by the
// compiler) run in list order after the solver has finished. Text and list
// reports, free text of @WRITE programs and @TABLE displays go to the
// output unit or to text files; files opened by one operation stay open for
// the later ones of the run (a later writing operation on the same file goes
// on in the open stream) and are closed at the end. The first failure stops
// the run with message 134; what was written stays.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Run statuses besides 0 (more in the runner).
constexpr int32_t OUTPUT_RUN_FAILED = 100;

// Which operations a run takes: all of them, or only those that write no
// value of a solution (a run result such as @STATUS(), texts, @NEWLINE,
// constants, set members, data): they run also after a run that left none;
// or only those that read nothing of the model (run results, and write
// programs of texts, constants and run results): after an input that
// failed, when the sets and data are not whole.
enum class OutputOps { kAll, kWithoutValues, kRunResults };

// Runs the operations `which` selects. status 0 when all completed, else
// the code of the failure that stopped the run.
void RUN_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st, int32_t& status, OutputOps which = OutputOps::kAll);
// The numbers of operations that a run taking `which` leaves out and of
// those it takes (OutputOps::kWithoutValues: those that write values of a
// solution and those that write none).
void COUNT_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st, int32_t& values, int32_t& results,
                      OutputOps which = OutputOps::kWithoutValues);

// Number of texts in the text list starting at word `start` of OPWORDH (the
// empty text that ends the list not counted).
int32_t COUNT_TEXT_LIST(WORKWORD* work, int32_t start, PRXTYPE& st);
