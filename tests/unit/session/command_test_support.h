// Shared set-up for the command loop tests: a fresh engine (state record and
// work array), a scratch directory for command and output files, and runs of
// COMMND over scripted terminal lines with the front-end output captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/prxtype.h"
#include "engine/session/command_loop.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/test_files.h"

class EngineFixture : public ::testing::Test {
protected:
    static constexpr int64_t kWorkWords = 1 << 20;

    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        std::memset(st_.get(), 0, sizeof(PRXTYPE));
        INIT(*st_);
        st_->ERRDLG = 0;  // error headers on the terminal, as the terminal program has them
        work_.assign(kWorkWords, 0);
        PRAXHEAPSZ(*st_, kWorkWords * 4);
        INTMEM(work_.data(), *st_);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("praxo_cmd_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "---- captured output ----\n" << cap_.text() << "\n----\n";
        std::filesystem::remove_all(dir_);
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    // Runs the command loop over the given terminal lines; the loop ends with
    // the front end's quit request once they are used up. Returns the output.
    std::string run(const std::vector<std::string>& lines) {
        for (const auto& l : lines) cap_.feed(l);
        COMMND(work(), st(), 0);
        return cap_.text();
    }

    // Replaces the model by the given lines.
    void load_model(const std::vector<std::string>& lines) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) text += '\r';
            text += lines[i];
        }
        LOADMODEL(work(), st(), text.c_str(), static_cast<int32_t>(text.size()));
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write_file(const std::string& name, const std::string& text) const {
        test_files::write_file(path(name), text);
    }
    std::string read_file(const std::string& name) const { return test_files::read_file(path(name)); }

    // Number of output lines equal to line. The capture does not see the
    // typed input, so a prompt (": " or "? ") shown before a line was read
    // runs into the next output line; such prompts are not compared.
    int count_lines(const std::string& line) const {
        int n = 0;
        for (std::string l : cap_.lines()) {
            while (l.rfind(": ", 0) == 0 || l.rfind("? ", 0) == 0) {
                if (l == line) break;
                l.erase(0, 2);
            }
            n += (l == line);
        }
        return n;
    }
    bool has_line(const std::string& line) const { return count_lines(line) > 0; }

    OutputCapture cap_;
    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
    std::filesystem::path dir_;
};

// Puts a command line into the state record as the line reader would: CMDLINE
// as typed, CMDBUF upper-cased, INLEN its last non-blank character.
inline void set_command_line(PRXTYPE& st, const std::string& line, int32_t inpos) {
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    std::memset(st.CMDLINE, ' ', sizeof st.CMDLINE);
    const size_t size = std::min<size_t>(line.size(), CMDBUF_LEN);
    for (size_t i = 0; i < size; ++i) {
        char c = line[i];
        st.CMDLINE[i] = c;
        st.CMDBUF[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    int32_t n = static_cast<int32_t>(size);
    while (n > 0 && line[n - 1] == ' ') --n;
    st.INLEN = n;
    st.INPOS = inpos;
}
