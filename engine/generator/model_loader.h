// Loading the generated model into the solver library, and the model's
// dimensions, class, solver-row map and read-back afterwards. The generation
// driver calls these phases in order after it has passed the solver options,
// installed the callbacks and before it passes the branching priorities.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Model classes (MODCLASS).
enum ModelClass : int32_t {
    CLASS_LP = 1, CLASS_PILP, CLASS_MILP, CLASS_QP, CLASS_PIQP, CLASS_MIQP,
    CLASS_NLP, CLASS_PINLP, CLASS_MINLP, CLASS_CONE, CLASS_PICONE, CLASS_MICONE,
};

// Scalarizes the explicit rows (whole, or row by row under LINEAR), loads
// them, then the convexity properties, SOS and cardinality sets and
// all-different sets. True (-1), or false (0) after one message.
int32_t LOAD_GENERATED_MODEL(WORKWORD* work, PRXTYPE& st);
// The KSloadNLPCode call with the whole scalar model; the library's code.
int32_t LOAD_SCALAR_MODEL(WORKWORD* work, PRXTYPE& st);
// Model dimensions, name widths, counts and class from the loaded model.
// True, or false after message 191.
int32_t READ_MODEL_DIMENSIONS(WORKWORD* work, PRXTYPE& st);
// MODCLASS from the loaded model's counts, with the stage-0 rule.
void CLASSIFY_LOADED_MODEL(PRXTYPE& st);
// The class of a model from its counts (the stage-0 rule applied by the caller).
int32_t CLASSIFY_MODEL(int32_t qc_nonzeros, int32_t nl_nonzeros, int32_t integers, int32_t columns);
// Total widths of numbered row and column names.
int32_t ROW_NAME_WIDTH(int32_t smrows);
int32_t COLUMN_NAME_WIDTH(int32_t smcols);
// The explicit-row to solver-row map (SCROWMAPH) and the read-back copy.
// True, or false after its message.
int32_t MAP_AND_READ_BACK(WORKWORD* work, PRXTYPE& st);

// Posts the final counts and the model class to the status window.
void PUBLISH_MODEL_COUNTS(PRXTYPE& st);

// SOS and cardinality sets: the load arrays for KSloadSETSData. Status 0 built,
// 1 no memory, 2 a fixed member, 3 a cardinality set without cardinality,
// 4 member bounds that do not fit the set (ERRIA1 set, ERRIA2 variable).
void COLLECT_SETS_DATA(WORKWORD* work, PRXTYPE& st, int32_t& status);
// All-different sets: the load arrays for KSloadALLDIFFData; status 0 or 1.
void COLLECT_ALLDIFF_DATA(WORKWORD* work, PRXTYPE& st, int32_t& status);
