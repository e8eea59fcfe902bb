// The object view of the model browser: the model root, its sets with their
// attributes, its row names and unnamed rows, and its scalar variables, as a
// list of entries (kind, tree level, name) rebuilt after every run that
// generated the model.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Entry kinds of the view.
enum ObjectViewKind : int32_t {
    VIEW_MODEL = 0,
    VIEW_SETS_CAPTION = 1,
    VIEW_SET = 6,
    VIEW_ATTRIBUTE = 7,
    VIEW_SCALAR = 10,
    VIEW_ROW = 12,
    VIEW_UNNAMED_ROWS = 13,
    VIEW_SCALARS_CAPTION = 16,
    VIEW_ROWS_CAPTION = 17,
};

// Rebuilds the view; status 0, or 1 when the work array has no room (the
// entries added so far stay).
void BUILD_OBJECT_VIEW(WORKWORD* work, PRXTYPE& st, int32_t& status);
// Appends one entry; status 1 (nothing added) without room.
void ADD_OBJECT_VIEW_ENTRY(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t level, const char* text,
                           int32_t length, int32_t& status);
// Empties the view and releases its blocks.
void RELEASE_OBJECT_VIEW(WORKWORD* work, PRXTYPE& st);
// Trims the blocks to the entries present.
void INIT_OBJECT_VIEW(WORKWORD* work, PRXTYPE& st);

extern "C" {
// The number of entries.
int32_t GETOBJVWCOUNT(PRXTYPE* st);
// Kind, level and name (at most 255 characters and a zero byte; text holds
// 256) of entry i; -1, -1 and an empty name for i outside 1..count.
void GETOBJVWOBJ(WORKWORD* work, PRXTYPE* st, const int32_t* i, int32_t* kind, int32_t* level, char* text,
                 int32_t text_len);
}
