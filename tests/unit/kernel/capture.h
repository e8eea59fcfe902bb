// Test helper: captures what the engine writes to the front end.
//
// While an OutputCapture object lives, the front-end callbacks are replaced
// by recording ones:
//   - TEXTOUTF text is collected; a call with newline set ends a line, so
//     text() returns the lines joined with '\n' (a complete last line has no
//     trailing '\n'; a pending unterminated piece is appended as is);
//   - MORE, PRINTB, EBOX, RECORD and GOTOLF calls are counted (EBOX codes and
//     GOTOLF lines are kept);
//   - EVENTLOOP hands out the lines queued with feed() one per call and asks
//     the engine to quit when none is left;
//   - READCL returns last_window_line (empty by default);
//   - GETRSPC returns the next queued dialog answer (cancel when none).
// The destructor restores the default callbacks.
//
// Only one OutputCapture may exist at a time (the callbacks are plain
// functions, so they reach the object through a static pointer).
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/kernel/host.h"

class OutputCapture {
public:
    OutputCapture() {
        current() = this;
        FrontEndCallbacks t{};
        t.PRINTB = &OutputCapture::printb;
        t.TEXTOUTF = &OutputCapture::textoutf;
        t.MORE = &OutputCapture::more;
        t.EVENTLOOP = &OutputCapture::eventloop;
        t.READCL = &OutputCapture::readcl;
        t.GETRSPC = &OutputCapture::getrspc;
        t.RECORD = &OutputCapture::record;
        t.EBOX = &OutputCapture::ebox;
        t.GOTOLF = &OutputCapture::gotolf;
        set_frontend_callbacks(t);
    }
    ~OutputCapture() {
        reset_frontend_callbacks();
        current() = nullptr;
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // All captured output: lines joined with '\n'.
    std::string text() const {
        std::string s;
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (i) s += '\n';
            s += lines_[i];
        }
        if (!pending_.empty()) {
            if (!lines_.empty()) s += '\n';
            s += pending_;
        }
        return s;
    }
    // Completed lines, in order.
    const std::vector<std::string>& lines() const { return lines_; }
    // Text written without a line end since the last completed line.
    const std::string& pending() const { return pending_; }
    void clear() {
        lines_.clear();
        pending_.clear();
        more_calls = printb_calls = record_calls = 0;
        ebox_codes.clear();
        gotolf_lines.clear();
        record_ons.clear();
    }

    // Queues a line for EVENTLOOP (the "typed" command lines); piece: the
    // INPUT_PIECE_* bits EVENTLOOP answers with it (a piece of a long line).
    void feed(const std::string& line, int piece = 0) {
        input_.push_back(line);
        pieces_.push_back(piece);
    }
    // Queues an answer for the GETRSPC dialog.
    void feed_dialog(const std::string& answer) { dialog_.push_back(answer); }

    int more_calls = 0;
    int printb_calls = 0;
    int record_calls = 0;
    int textoutf_calls = 0;
    int eventloop_calls = 0;
    std::vector<int> ebox_codes;
    std::vector<int> gotolf_lines;
    std::vector<int> record_ons;
    std::vector<std::string> dialog_prompts;
    std::string last_window_line;

private:
    static OutputCapture*& current() {
        static OutputCapture* p = nullptr;
        return p;
    }
    static int printb() {
        ++current()->printb_calls;
        return 1;
    }
    static int textoutf(const char* text, int newline, int /*immediate*/) {
        OutputCapture* c = current();
        ++c->textoutf_calls;
        c->pending_ += text;
        if (newline) {
            c->lines_.push_back(c->pending_);
            c->pending_.clear();
        }
        return 1;
    }
    static int more() {
        ++current()->more_calls;
        return 1;
    }
    static int eventloop(char* buffer, int length, int* count, int* quit) {
        OutputCapture* c = current();
        ++c->eventloop_calls;
        if (c->input_.empty()) {
            *count = 0;
            *quit = 1;
            return 1;
        }
        std::string line = c->input_.front();
        c->input_.pop_front();
        const int piece = c->pieces_.front();
        c->pieces_.pop_front();
        int n = static_cast<int>(line.size());
        if (n > length) n = length;
        std::memcpy(buffer, line.data(), static_cast<size_t>(n));
        *count = n;
        *quit = 0;
        return 1 | piece;
    }
    static int readcl(char* buffer, int length) {
        OutputCapture* c = current();
        if (length <= 0) return 1;
        size_t n = c->last_window_line.size();
        if (n > static_cast<size_t>(length - 1)) n = static_cast<size_t>(length - 1);
        std::memcpy(buffer, c->last_window_line.data(), n);
        buffer[n] = '\0';
        return 1;
    }
    static int getrspc(const char* prompt, char* answer, int* count) {
        OutputCapture* c = current();
        c->dialog_prompts.emplace_back(prompt);
        if (c->dialog_.empty()) {
            *count = 0;
            return 1;
        }
        std::string a = c->dialog_.front();
        c->dialog_.pop_front();
        int n = static_cast<int>(a.size());
        if (n > *count) n = *count;
        std::memcpy(answer, a.data(), static_cast<size_t>(n));
        *count = n;
        return 1;
    }
    static int record(PRXTYPE*, int on) {
        OutputCapture* c = current();
        ++c->record_calls;
        c->record_ons.push_back(on);
        return 1;
    }
    static int ebox(int code) {
        current()->ebox_codes.push_back(code);
        return 1;
    }
    static int gotolf(int line) {
        current()->gotolf_lines.push_back(line);
        return 1;
    }

    std::vector<std::string> lines_;
    std::string pending_;
    std::deque<std::string> input_;
    std::deque<int> pieces_;
    std::deque<std::string> dialog_;
};
