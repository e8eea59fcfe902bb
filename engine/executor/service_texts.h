// Text operands of the executor's service instructions: the characters of a
// text entry and the release of the run's temporary text blocks.
#pragma once

#include <cstdint>
#include <string>

#include "engine/executor/exec_frame.h"
#include "engine/kernel/memory.h"

// The characters of the text entry at pos (empty without a block).
inline std::string ENTRY_TEXT(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos) {
    const BLOCK_HANDLE h = f.index[pos];
    if (h <= 0) return std::string();
    return std::string(text_chars(work, st, h), static_cast<size_t>(BLOCK_TEXT_LENGTH(work, st, h)));
}

// Releases block h when it is the run's newest temporary text.
inline void RELEASE_NEWEST_TEXT(PRXTYPE& st, ExecFrame& f, BLOCK_HANDLE h) {
    if (h > 0 && f.ntexts > 0 && f.text[f.ntexts] == h) {
        RLSBLK(st, f.text[f.ntexts]);
        --f.ntexts;
    }
}

// Releases block h wherever the run's temporary-text list holds it.
inline void RELEASE_TEMP_TEXT(PRXTYPE& st, ExecFrame& f, BLOCK_HANDLE h) {
    if (h <= 0) return;
    for (int32_t k = f.ntexts; k >= 1; --k) {
        if (f.text[k] != h) continue;
        RLSBLK(st, f.text[k]);
        for (int32_t j = k; j < f.ntexts; ++j) f.text[j] = f.text[j + 1];
        --f.ntexts;
        return;
    }
}

// Releases every temporary text of the run (at the end of a statement).
inline void RELEASE_ALL_TEXTS(PRXTYPE& st, ExecFrame& f) {
    for (int32_t k = f.ntexts; k >= 1; --k) RLSBLK(st, f.text[k]);
    f.ntexts = 0;
}
