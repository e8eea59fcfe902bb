// Process-heap arrays addressed through pointer-sized integer variables (the
// scalar model's growable arrays in process-heap mode).
#pragma once

#include <cstdint>

// Resizes the array that pointer names, keeping its contents, or allocates it
// when pointer is 0; stores the new address. Returns 1 on failure (the old
// array and the address are kept), 0 on success.
int32_t CMEM_REALLOC(intptr_t& pointer, int64_t bytes);
// Frees the array pointer names; the variable itself is left unchanged.
void CMEM_FREE(intptr_t& pointer);
