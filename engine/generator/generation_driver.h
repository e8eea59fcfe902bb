// The generation driver's phases up to the loading of the model: release and
// renewal, preparation (derived sets, variable slide, column maps, run-time
// values, trace dumps, duplicate names), the structural analysis with its
// restart on non-unique roots, and the compaction of the generated model.
// The loading phases build on it in GENERATE_AND_LOAD_MODEL.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Runs the phases for the main model (nsub = 0) or the submodels
// sublist(1..nsub). True (-1) when the generated model is ready to load,
// false (0) after one message. An internal stop inside ends the run with
// message 142 (its tag written first) and false; the process goes on.
int32_t GENERATE_MODEL(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist);

// Generates the compiled model for the main model (nsub = 0, or no list) or
// the submodels sublist(1..nsub), loads it into the solver library and reads
// it back; saves the model text. True (-1), or false (0) after one message.
int32_t GENERATE_AND_LOAD_MODEL(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist);

// The message that reports analyzer status s (status 41 gives the warning 66).
int32_t ANALYZER_STATUS_MESSAGE(int32_t s);
// The message of an interrupt code at a driver poll (0 none).
int32_t INTERRUPT_MESSAGE(int32_t code);

// Trims the generated model for loading: row arrays and lists to size, row
// variable lists cut to the fixed variables, parameters behind the explicit
// columns (NEXPVARS, NPARAMVARS). False after message 0 or an interrupt
// message.
int32_t COMPACT_GENERATED_MODEL(WORKWORD* work, PRXTYPE& st);
