// Test helper for the executor's opcode families: a model's set and variable
// tables (ServicesFixture) and one run frame whose code is a word list of
// the test, so that a family's handler can be run on its own, as the
// interpreter loop would run it.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "tests/unit/executor/services_fixture.h"

using Family = bool (*)(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&);

class FrameFixture : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        frame_ = std::make_unique<ExecFrame>();
        runstat_ = std::make_unique<RUN_STATUS_RECORD>();
        CLEAR_RUN_STATUS(*runstat_);
        f().runstat = runstat_.get();
        f().numeric = true;
        f().IPASS = 1;
        f().NAILRW = 0;
        st().SCRUNIT = 0;
        st().OUTUNIT = 0;
    }
    void TearDown() override {
        for (int32_t k = 1; k <= f().ntexts; ++k) RLSBLK(st(), f().text[k]);
        for (intptr_t* p : {&f().BLOCK_ROW_LIST.ptr, &f().frame_ints, &f().frame_reals})
            if (*p) FREE_HEAP_ARRAY(*p);
    }

    // Runs the instruction at the start of words through the family; returns
    // the status (-1 when the family did not claim the opcode).
    int32_t run(Family family, const std::vector<int32_t>& words) {
        code_ = words;
        f().code = code_.data();
        f().IP = 1;
        f().IEND = static_cast<int32_t>(code_.size());
        int32_t status = 0;
        if (!family(work(), st(), f(), code_[0], status)) return -1;
        return status;
    }

    void push(double v, int32_t tag = TAG_VALUE, int32_t index = -1) { push_entry(f(), v, tag, index, 0); }
    void push_variable(int32_t v) { push(getr(st().VARVALH, v), TAG_VARIABLE, v); }
    // A temporary text as the interpreters make them.
    void push_text(const std::string& s) {
        BLOCK_HANDLE h = 0;
        int32_t status = 0;
        ASSERT_TRUE(new_temp_text(work(), st(), f(), static_cast<int32_t>(s.size()), h, status));
        std::memcpy(text_chars(work(), st(), h), s.data(), s.size());
        push(static_cast<double>(s.size()), TAG_TEXT, h);
    }
    std::string top_text() {
        return std::string(text_chars(work(), st(), f().index[f().top]),
                           static_cast<size_t>(BLOCK_TEXT_LENGTH(work(), st(), f().index[f().top])));
    }

    ExecFrame& f() { return *frame_; }
    RUN_STATUS_RECORD& runstat() { return *runstat_; }

private:
    std::unique_ptr<ExecFrame> frame_;
    std::unique_ptr<RUN_STATUS_RECORD> runstat_;
    std::vector<int32_t> code_;
};
