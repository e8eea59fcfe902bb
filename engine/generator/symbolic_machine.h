// Internal to the symbolic row evaluator: its frame (stack, index frame, set
// loops, temporary texts) and the rules that symbolic_eval.cpp and
// symbolic_functions.cpp share.
#pragma once

#include <cstdint>

#include "engine/generator/symbolic_eval.h"
#include "engine/kernel/prxtype.h"

namespace symbolic {

constexpr int32_t kStack = 512;
constexpr int32_t kFrame = 60;
constexpr int32_t kLoops = 20;
constexpr int32_t kTexts = 64;
constexpr int32_t kTextBuffer = 800;

struct Entry {
    int32_t kind = KIND_KNOWN;
    double value = 0.0;
    double coef = 0.0;
    BLOCK_HANDLE text = 0;
};

struct Loop {
    int32_t set = 0, limit = 0, step = 0, position = 0;
};

// The kind join: the stronger kind, and linear where affine meets other.
int32_t join(int32_t a, int32_t b);
// a^b of two known numbers with the overflow guard bigm; false when invalid.
bool numeric_power(double a, double b, double bigm, double& out);

class Machine {
public:
    Machine(WORKWORD* w, PRXTYPE& s, int32_t t, const int32_t* c) : work(w), st(s), target(t), code(c) {}

    void run(int32_t row);
    void release_texts();

    int32_t result = RESULT_UNDECIDED;

private:
    friend struct Functions;
    Entry& e(int32_t i) { return stack[i - 1]; }
    int32_t word(int32_t i) const { return code[i - 1]; }
    bool push(int32_t kind, double value, double coefficient);
    void push_variable(int32_t v);
    void push_element(int32_t a, int32_t s);
    void push_text();
    void collapse(int32_t n, int32_t kind);
    void add(double sign);
    void multiply();
    void divide();
    void power();
    void compare(int32_t op);
    void open_loop(int32_t s);
    bool next_member();
    void close_loop();
    void end_row(int32_t at);
    void finish(int32_t r);
    void step();
    // The @function rules; false for an opcode that has none.
    bool function(int32_t op);

    WORKWORD* work;
    PRXTYPE& st;
    int32_t target;
    const int32_t* code;
    int32_t ip = 0;
    bool done = false;
    Entry stack[kStack];
    int32_t depth = 0;
    int32_t frame[kFrame] = {};
    int32_t nframe = 0;
    Loop loops[kLoops];
    int32_t nloops = 0;
    BLOCK_HANDLE texts[kTexts] = {};
    int32_t ntexts = 0;
};

}  // namespace symbolic
