// The listing of a model that the solver library derives from the loaded one
// (the dual, one scenario, the deterministic equivalent): the derived model
// is the current solver model and its text the current model text for a
// moment; on every way out the loaded model and the user's text return.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

class DerivedModelListing {
public:
    DerivedModelListing(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    ~DerivedModelListing() { restore(); }
    DerivedModelListing(const DerivedModelListing&) = delete;
    DerivedModelListing& operator=(const DerivedModelListing&) = delete;

    // A library code: 0 true; else message 191 naming the function, false.
    bool call(int code, const char* function);
    // The derived model, deleted on the way out.
    intptr_t& derived() { return derived_; }
    // Keeps SMROWS and SMCOLS to be put back unless the listing is shown.
    void keep_model_sizes();
    // The derived model becomes the current model; the status window gets its counts.
    void switch_to_derived();
    // Writes the current model as text, installs it and lists it on the
    // output unit, with blank lines before and after as asked; false when
    // the text could not be made (reported where it failed).
    bool list(int32_t scenario, int32_t blank_before, int32_t blank_after);

private:
    void restore();

    WORKWORD* work_;
    PRXTYPE& st_;
    intptr_t derived_ = 0, loaded_ = 0;
    bool switched_ = false;
    bool sizes_kept_ = false, listed_ = false;
    int32_t saved_rows_ = 0, saved_columns_ = 0;
    BLOCK_HANDLE ends_ = 0, text_ = 0;
    int32_t saved_lines_ = 0, saved_size_ = 0, saved_cap_ = 0;
    BLOCK_HANDLE saved_text_ = 0, saved_starts_ = 0;
};
