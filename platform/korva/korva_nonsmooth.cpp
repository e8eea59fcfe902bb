// Nonsmooth terms rewritten before the solvers (korva_nonsmooth.h).
//
// Each row is read into a tree. A node's side tells which way the row wants
// its value: +1 small (a minimized objective, the left side of f <= 0, added
// or multiplied by a positive constant), -1 large, 0 both (an equation, or
// inside a function that is not monotone). An absolute value or maximum on
// side +1, or a minimum on side -1, is replaced by a column t bounded by its
// arguments, and that is exact: the row or objective can only gain by taking
// t down (up) to the term's value. The other terms get the 0-1 forms of the
// linearization (korva_linearize.cpp):
//   |e|            e = p - n, p <= U z, n <= -L (1 - z), value p + n
//   max(e1..ek)    t >= e_i, t <= e_i + (U - L_i)(1 - z_i), sum z_i = 1
//   min(e1..ek)    t <= e_i, t >= e_i - (U_i - L)(1 - z_i), sum z_i = 1
// with L and U the bounds of the arguments worked out from the column
// bounds. The new rows are read in turn, so a term inside another gets its
// own form on the side it sits in its new row.
#include "korva_nonsmooth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>

#include "korva_internal.h"
#include "korva_model_store.h"
#include "korva_nlp_support.h"
#include "korva_point_check.h"
#include "korva_units.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

constexpr double kInf = kInfinity;
// The trees are walked recursively: a row nested deeper (a sum of many
// terms written as a chain) is loaded as it stands rather than risk the
// stack of the thread that loads it.
constexpr int kDeepestRow = 2000;
// The largest argument magnitude a 0-1 form of a nonlinear model takes, in
// the units of the argument's constants (see Rewriter::switched); in a model
// for the global search, whose boxes fix each 0-1 column at 0 or 1 exactly,
// the larger one.
constexpr double kLargestSwitched = 1e6;
constexpr double kLargestSwitchedGlobal = 1e8;

// A chain of additions and subtractions (a + b - c ...), held as one node so
// that a long sum is no deep tree: signs[k] is +1 or -1 (signs[0] is +1).
constexpr int kChain = 0;

struct Node {
    Node() = default;
    Node(int op_, int operand_, std::vector<int> kids_, std::vector<int> signs_ = {})
        : op(op_), operand(operand_), kids(std::move(kids_)), signs(std::move(signs_)) {}
    int op = 0;
    int operand = 0;  // constant index (PUSHNUM) or column (PUSHVAR)
    std::vector<int> kids;
    std::vector<int> signs;  // of a chain's kids
};

struct Range {
    double lower = -kInf, upper = kInf;
    bool finite() const { return lower > -kInf && upper < kInf; }
};

class Rewriter {
public:
    Rewriter(const NlpCode& in, bool binaries, const std::vector<double>& implied_lower,
             const std::vector<double>& implied_upper, double largest_switched)
        : in_(in), binaries_(binaries), largest_switched_(largest_switched), implied_lower_(implied_lower),
          implied_upper_(implied_upper),
          constants_(in.constants), lower_(in.lower), upper_(in.upper), types_(in.variable_types) {}

    bool run(NlpCode& out, NonsmoothRewrite& rewrite) {
        // Rows without such a term keep their words (a large model holds few).
        auto read = [&](int start, int length, char type, Row& row) {
            row = {-1, type, start, length};
            if (!has_term(in_.code.data() + start, length)) return true;
            row.root = parse(in_.code.data() + start, length);
            return row.root >= 0;
        };
        if (in_.objectives > 0 && !read(in_.objective_starts[0], in_.objective_lengths[0], 'N', objective_))
            return false;
        for (int i = 0; i < in_.constraints; ++i) {
            Row row;
            if (!read(in_.row_starts[i], in_.row_lengths[i], in_.row_types[i], row)) return false;
            rows_.push_back(row);
        }
        if (objective_.root >= 0) {
            row_unit_ = unit_at_origin(objective_.root);
            visit(objective_.root, in_.sense);
        }
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].root >= 0) {
                row_unit_ = unit_at_origin(rows_[i].root);
                visit(rows_[i].root, side_of_row(rows_[i].type));
            }
        if (epigraphs_.empty() && switched_ == 0 && !simplified_) return false;
        write(out);
        rewrite.switched_terms = switched_;
        rewrite.epigraphs.clear();
        const int columns = static_cast<int>(lower_.size());
        // Each argument's words as an expression over the rewritten model's columns.
        auto compile_arguments = [&](const std::vector<int>& arguments, std::vector<Expression>& tapes) {
            for (int a : arguments) {
                Expression tape;
                const std::vector<int> words = words_of(a);
                if (compile_expression(words.data(), static_cast<int>(words.size()), constants_, columns, tape) !=
                    KSERR_NONE)
                    return false;
                tapes.push_back(std::move(tape));
            }
            return true;
        };
        for (const auto& e : epigraphs_) {
            EpigraphColumn column;
            column.column = e.column;
            column.largest = e.largest;
            if (!compile_arguments(e.arguments, column.arguments)) return false;
            rewrite.epigraphs.push_back(std::move(column));
        }
        rewrite.terms.clear();
        for (const auto& [largest, arguments] : kinks_) {
            EpigraphColumn term;
            term.largest = largest;
            if (!compile_arguments(arguments, term.arguments)) return false;
            rewrite.terms.push_back(std::move(term));
        }
        if (in_.has_initial) {
            // The new columns start at their terms' values at the model's start.
            out.initial.resize(columns, 0.0);
            settle_epigraphs(rewrite, out.initial);
            for (const auto& [column, value] : switched_starts_) out.initial[column] = value(out.initial);
        }
        return true;
    }

private:
    struct Row {
        int root = -1;  // -1: the words as given
        char type = 'N';
        int start = 0, length = 0;
    };
    struct Epigraph {
        int column;
        bool largest;
        std::vector<int> arguments;  // copies of the term's arguments, as the model wrote them
    };

    static int side_of_row(char type) { return type == 'L' ? 1 : type == 'G' ? -1 : 0; }

    // ---- Reading and writing code

    // Whether the words hold an absolute value, maximum or minimum (words
    // that do not read right count as holding one: parse refuses them).
    static bool has_term(const int* words, int count) {
        for (int k = 0; k < count; ++k) {
            const int op = words[k];
            if (op == KSOP_ABS || op == KSOP_MAX || op == KSOP_MIN) return true;
            if (op == KSOP_MARKER) {
                if (k + 1 < count && words[k + 1] == KSOP_MARK_OPEN) k += 2;
                ++k;
            } else if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
                ++k;
            } else if (op < KSOP_FIRST || op > KSOP_LAST) {
                return true;
            } else if (SCALAR_OPCODE_INFO[op - KSOP_FIRST].operands != ScalarOperands::None) {
                ++k;
            }
        }
        return false;
    }

    int parse(const int* words, int count) {
        std::vector<int> stack;
        for (int k = 0; k < count; ++k) {
            const int op = words[k];
            if (op == KSOP_MARKER) {
                if (++k >= count) return -1;
                if (words[k] == KSOP_MARK_OPEN) k += 2;
                continue;
            }
            if (op < KSOP_FIRST || op > KSOP_LAST) return -1;
            Node node;
            node.op = op;
            if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
                if (++k >= count) return -1;
                node.operand = words[k];
                const int limit = op == KSOP_PUSHNUM ? static_cast<int>(constants_.size()) : in_.variables;
                if (node.operand < 0 || node.operand >= limit) return -1;
            } else {
                const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[op - KSOP_FIRST];
                // Only what the library evaluates the same at every call.
                if (!opcode_evaluable(op) || op == KSOP_USER || op == KSOP_RAND) return -1;
                int n = info.arguments;
                if (info.operands == ScalarOperands::Count) {
                    if (++k >= count) return -1;
                    n = words[k];
                } else if (info.operands != ScalarOperands::None) {
                    return -1;
                }
                if (n < 0 || n > static_cast<int>(stack.size())) return -1;
                node.kids.assign(stack.end() - n, stack.end());
                stack.resize(stack.size() - n);
                if (op == KSOP_PLUS || op == KSOP_MINUS) {
                    const int left = node.kids[0], right = node.kids[1], sign = op == KSOP_PLUS ? 1 : -1;
                    if (nodes_[left].op == kChain) {  // the sum goes on
                        nodes_[left].kids.push_back(right);
                        nodes_[left].signs.push_back(sign);
                        depth_[left] = std::max(depth_[left], depth_[right] + 1);
                        stack.push_back(left);
                        continue;
                    }
                    node = Node{kChain, 0, {left, right}, {1, sign}};
                }
            }
            int depth = 1;
            for (int kid : node.kids) depth = std::max(depth, depth_[kid] + 1);
            if (depth > kDeepestRow) return -1;
            stack.push_back(add(std::move(node)));
            depth_.resize(nodes_.size(), 0);
            depth_.back() = depth;
        }
        return stack.size() == 1 ? stack[0] : -1;
    }

    void emit(int id, std::vector<int>& words) const {
        const Node& node = nodes_[id];
        if (node.op == KSOP_PUSHNUM || node.op == KSOP_PUSHVAR) {
            words.push_back(node.op);
            words.push_back(node.operand);
            return;
        }
        if (node.op == kChain) {
            emit(node.kids[0], words);
            for (size_t k = 1; k < node.kids.size(); ++k) {
                emit(node.kids[k], words);
                words.push_back(node.signs[k] > 0 ? KSOP_PLUS : KSOP_MINUS);
            }
            return;
        }
        for (int kid : node.kids) emit(kid, words);
        words.push_back(node.op);
        if (SCALAR_OPCODE_INFO[node.op - KSOP_FIRST].operands == ScalarOperands::Count)
            words.push_back(static_cast<int>(node.kids.size()));
    }

    std::vector<int> words_of(int id) const {
        std::vector<int> words;
        emit(id, words);
        return words;
    }

    void write(NlpCode& out) const {
        out = NlpCode{};
        out.objectives = in_.objectives;
        out.sense = in_.sense;
        out.variables = static_cast<int>(lower_.size());
        out.constraints = static_cast<int>(rows_.size());
        out.constants = constants_;
        out.lower = lower_;
        out.upper = upper_;
        out.variable_types = types_;
        out.has_initial = in_.has_initial;
        out.initial = in_.initial;
        auto put = [&](const Row& row, std::vector<int>& starts, std::vector<int>& lengths) {
            starts.push_back(static_cast<int>(out.code.size()));
            if (row.root >= 0)
                emit(row.root, out.code);
            else
                out.code.insert(out.code.end(), in_.code.begin() + row.start, in_.code.begin() + row.start + row.length);
            lengths.push_back(static_cast<int>(out.code.size()) - starts.back());
        };
        if (in_.objectives > 0) put(objective_, out.objective_starts, out.objective_lengths);
        for (const Row& row : rows_) {
            put(row, out.row_starts, out.row_lengths);
            out.row_types.push_back(row.type);
        }
    }

    // ---- Building trees

    int add(Node node) {
        nodes_.push_back(std::move(node));
        return static_cast<int>(nodes_.size()) - 1;
    }
    int number(double value) {
        constants_.push_back(value);
        return add({KSOP_PUSHNUM, static_cast<int>(constants_.size()) - 1, {}});
    }
    int column(int j) { return add({KSOP_PUSHVAR, j, {}}); }
    int apply(int op, std::vector<int> kids) { return add({op, 0, std::move(kids)}); }
    int copy(int id) {
        Node node = nodes_[id];
        for (int& kid : node.kids) kid = copy(kid);
        return add(std::move(node));
    }
    int new_column(double lower, double upper, char type) {
        // Sums and products of the model's bounds of 1e30 (none) reach past it.
        lower_.push_back(lower > -kInf ? lower : -kInf);
        upper_.push_back(upper < kInf ? upper : kInf);
        types_.push_back(type);
        return static_cast<int>(lower_.size()) - 1;
    }
    void add_row(int root, char type) { rows_.push_back({root, type, 0, 0}); }

    // ---- What the code says of a node

    bool constant_value(int id, double& value) const {
        const Node& node = nodes_[id];
        if (node.op == KSOP_PUSHNUM) {
            value = constants_[node.operand];
            return true;
        }
        if (node.op == KSOP_PUSHVAR || node.kids.empty()) return false;
        std::vector<double> args(node.kids.size());
        for (size_t k = 0; k < node.kids.size(); ++k)
            if (!constant_value(node.kids[k], args[k])) return false;
        if (node.op == kChain) {
            value = 0.0;
            for (size_t k = 0; k < args.size(); ++k) value += node.signs[k] * args[k];
            return std::isfinite(value);
        }
        return apply_opcode(node.op, args.data(), static_cast<int>(args.size()), value, nullptr, nullptr) ==
                   KSERR_NONE &&
               std::isfinite(value);
    }

    static double product(double a, double b) {
        if (a == 0.0 || b == 0.0) return 0.0;  // a bound of 0 times an infinite one
        return a * b;
    }

    // Bounds of a node's value over the column bounds (none where this
    // cannot tell), within the bound that means none.
    Range range(int id) const {
        Range r = computed_range(id);
        if (!(r.lower >= -kInf)) r.lower = -kInf;  // a NaN too
        if (!(r.upper <= kInf)) r.upper = kInf;
        return r;
    }
    Range computed_range(int id) const {
        const Node& node = nodes_[id];
        double c = 0.0;
        if (constant_value(id, c)) return {c, c};
        auto kid = [&](int k) { return range(node.kids[k]); };
        switch (node.op) {
            case KSOP_PUSHVAR:
                // The model's own columns range as the rows imply.
                if (node.operand < static_cast<int>(implied_lower_.size()))
                    return {std::max(lower_[node.operand], implied_lower_[node.operand]),
                            std::min(upper_[node.operand], implied_upper_[node.operand])};
                return {lower_[node.operand], upper_[node.operand]};
            case KSOP_POSATE: return kid(0);
            case KSOP_NEGATE: {
                const Range a = kid(0);
                return {-a.upper, -a.lower};
            }
            case kChain: {
                Range r{0.0, 0.0};
                for (size_t k = 0; k < node.kids.size(); ++k) {
                    const Range a = kid(static_cast<int>(k));
                    if (node.signs[k] > 0)
                        r.lower += a.lower, r.upper += a.upper;
                    else
                        r.lower -= a.upper, r.upper -= a.lower;
                }
                return r;
            }
            case KSOP_PLUS: {
                const Range a = kid(0), b = kid(1);
                return {a.lower + b.lower, a.upper + b.upper};
            }
            case KSOP_MINUS: {
                const Range a = kid(0), b = kid(1);
                return {a.lower - b.upper, a.upper - b.lower};
            }
            case KSOP_MULTIPLY: {
                const Range a = kid(0), b = kid(1);
                const double p[4] = {product(a.lower, b.lower), product(a.lower, b.upper), product(a.upper, b.lower),
                                     product(a.upper, b.upper)};
                return {*std::min_element(p, p + 4), *std::max_element(p, p + 4)};
            }
            case KSOP_DIVIDE: {
                double d = 0.0;
                if (!constant_value(node.kids[1], d) || d == 0.0) return {};
                const Range a = kid(0);
                return d > 0.0 ? Range{a.lower / d, a.upper / d} : Range{a.upper / d, a.lower / d};
            }
            case KSOP_ABS: {
                const Range a = kid(0);
                const double high = std::max(std::fabs(a.lower), std::fabs(a.upper));
                return {a.lower >= 0.0 ? a.lower : a.upper <= 0.0 ? -a.upper : 0.0, high};
            }
            case KSOP_MAX:
            case KSOP_MIN: {
                Range r = kid(0);
                for (size_t k = 1; k < node.kids.size(); ++k) {
                    const Range a = kid(static_cast<int>(k));
                    if (node.op == KSOP_MAX)
                        r = {std::max(r.lower, a.lower), std::max(r.upper, a.upper)};
                    else
                        r = {std::min(r.lower, a.lower), std::min(r.upper, a.upper)};
                }
                return r;
            }
            case KSOP_POWER: {
                double p = 0.0;
                if (!constant_value(node.kids[1], p) || p < 1.0 || p > 20.0 || std::floor(p) != p) return {};
                const Range a = kid(0);
                const double lo = std::pow(a.lower, p), hi = std::pow(a.upper, p);
                if (static_cast<int>(p) % 2 == 1) return {lo, hi};
                if (a.lower >= 0.0) return {lo, hi};
                if (a.upper <= 0.0) return {hi, lo};
                return {0.0, std::max(lo, hi)};
            }
            default: return {};
        }
    }

    // ---- The rewrite

    // Visits a node the row wants small (side +1), large (-1) or either (0).
    void visit(int id, int side) {
        Node& node = nodes_[id];
        const int op = node.op;
        if (op == KSOP_ABS || op == KSOP_MAX || op == KSOP_MIN) {
            if (node.kids.empty()) return;
            if (op == KSOP_ABS) {  // an argument of one sign: no kink
                const Range a = range(node.kids[0]);
                if (a.lower >= 0.0 || a.upper <= 0.0) {
                    const int kid = nodes_[id].kids[0];
                    nodes_[id] = a.lower >= 0.0 ? nodes_[kid] : Node{KSOP_NEGATE, 0, {kid}};
                    simplified_ = true;
                    return visit(id, side);
                }
            }
            if (op != KSOP_ABS && drop_dominated(id)) return visit(id, side);
            const bool convex = op == KSOP_MIN ? side == -1 : side == 1;
            if (convex) return epigraph(id);
            if (binaries_ && switched(id)) return;
            for (int kid : std::vector<int>(nodes_[id].kids)) visit(kid, 0);
            return;
        }
        const std::vector<int> kids = node.kids;
        double c = 0.0;
        switch (op) {
            case kChain:
                for (size_t k = 0; k < kids.size(); ++k) visit(kids[k], side * nodes_[id].signs[k]);
                return;
            case KSOP_PLUS:
            case KSOP_POSATE:
                for (int kid : kids) visit(kid, side);
                return;
            case KSOP_MINUS:
                visit(kids[0], side);
                visit(kids[1], -side);
                return;
            case KSOP_NEGATE: visit(kids[0], -side); return;
            case KSOP_MULTIPLY:
                if (constant_value(kids[0], c)) return visit(kids[1], c > 0.0 ? side : c < 0.0 ? -side : 0);
                if (constant_value(kids[1], c)) return visit(kids[0], c > 0.0 ? side : c < 0.0 ? -side : 0);
                break;
            case KSOP_DIVIDE:
                if (constant_value(kids[1], c)) {
                    visit(kids[0], c > 0.0 ? side : c < 0.0 ? -side : 0);
                    return;
                }
                break;
            // Increasing functions keep the side.
            case KSOP_EXP:
            case KSOP_LN:
            case KSOP_LOG10:
            case KSOP_SQRT:
                visit(kids[0], side);
                return;
            default: break;
        }
        for (int kid : kids) visit(kid, 0);
    }

    // Drops the arguments of a maximum that never exceed another's least
    // value (of a minimum, never below another's largest); one left stands
    // for the term. True when the node changed.
    bool drop_dominated(int id) {
        const Node node = nodes_[id];
        const bool largest = node.op == KSOP_MAX;
        std::vector<Range> ranges;
        double best = largest ? -kInf : kInf;
        for (int a : node.kids) {
            ranges.push_back(range(a));
            best = largest ? std::max(best, ranges.back().lower) : std::min(best, ranges.back().upper);
        }
        std::vector<int> kept;
        for (size_t k = 0; k < node.kids.size(); ++k)
            if (largest ? ranges[k].upper >= best : ranges[k].lower <= best) kept.push_back(node.kids[k]);
        if (kept.size() == node.kids.size()) return false;
        nodes_[id].kids = kept;
        simplified_ = true;
        if (kept.size() == 1) nodes_[id] = nodes_[kept[0]];
        return true;
    }

    // t >= each argument (t <= each for a minimum).
    void epigraph(int id) {
        const Node node = nodes_[id];
        const Range r = range(id);
        const bool largest = node.op != KSOP_MIN;
        const int t = new_column(r.lower, r.upper, 'C');
        std::vector<int> arguments = node.kids;
        if (node.op == KSOP_ABS) arguments = {node.kids[0], apply(KSOP_NEGATE, {copy(node.kids[0])})};
        Epigraph e{t, largest, {}};
        for (int a : arguments) {
            e.arguments.push_back(copy(a));
            add_row(apply(KSOP_MINUS, {column(t), copy(a)}), largest ? 'G' : 'L');
        }
        kinks_.push_back({largest, e.arguments});
        epigraphs_.push_back(std::move(e));
        nodes_[id] = Node{KSOP_PUSHVAR, t, {}};
    }

    // The 0-1 form; false when some argument lacks finite bounds (a big M
    // in their place could cut the optimum off), or reaches beyond
    // kLargestSwitched: the integer nonlinear searches hold a 0-1 column only
    // to their integrality tolerance, which such a big M turns into a
    // violation they cannot see (and their QP barrier stalls on it).
    bool switched(int id) {
        const Node node = nodes_[id];
        // The limit counts in the units the arguments and their row are
        // written in, read from their constant parts: an argument of 1e7
        // beside constants of 1e6 (a model in dollars) is as sound as one of
        // 10 beside 1.
        double unit = row_unit_;
        for (int a : node.kids) unit = std::max(unit, unit_at_origin(a));
        std::vector<Range> ranges;
        for (int a : node.kids) {
            ranges.push_back(range(a));
            const Range& r = ranges.back();
            if (!r.finite() || std::max(std::fabs(r.lower), std::fabs(r.upper)) > largest_switched_ * unit) return false;
        }
        if (node.op == KSOP_ABS) {
            const Range a = ranges[0];
            const int p = new_column(0.0, a.upper, 'C'), n = new_column(0.0, -a.lower, 'C'), z = new_column(0.0, 1.0, 'B');
            // e - p + n = 0, p - U z <= 0, n - L z + L <= 0
            add_row(apply(KSOP_PLUS, {apply(KSOP_MINUS, {copy(node.kids[0]), column(p)}), column(n)}), 'E');
            add_row(apply(KSOP_MINUS, {column(p), apply(KSOP_MULTIPLY, {number(a.upper), column(z)})}), 'L');
            add_row(apply(KSOP_PLUS, {apply(KSOP_MINUS, {column(n), apply(KSOP_MULTIPLY, {number(a.lower), column(z)})}),
                                      number(a.lower)}),
                    'L');
            const int start = copy(node.kids[0]);
            switched_starts_.push_back({p, [this, start](const std::vector<double>& x) { return std::max(0.0, value(start, x)); }});
            switched_starts_.push_back({n, [this, start](const std::vector<double>& x) { return std::max(0.0, -value(start, x)); }});
            switched_starts_.push_back({z, [this, start](const std::vector<double>& x) { return value(start, x) > 0.0 ? 1.0 : 0.0; }});
            nodes_[id] = Node{KSOP_PLUS, 0, {column(p), column(n)}};
            kinks_.push_back({true, {copy(node.kids[0]), apply(KSOP_NEGATE, {copy(node.kids[0])})}});
            ++switched_;
            return true;
        }
        const bool largest = node.op == KSOP_MAX;
        const Range whole = range(id);
        const int t = new_column(whole.lower, whole.upper, 'C');
        std::vector<int> ones;
        std::vector<int> starts;
        for (size_t k = 0; k < node.kids.size(); ++k) {
            const int a = node.kids[k];
            const int z = new_column(0.0, 1.0, 'B');
            ones.push_back(column(z));
            // max: t - e >= 0 and t - e + (U - L_k) z - (U - L_k) <= 0
            // min: t - e <= 0 and t - e - (U_k - L) z + (U_k - L) >= 0
            const double m = largest ? whole.upper - ranges[k].lower : ranges[k].upper - whole.lower;
            const double signed_m = largest ? m : -m;
            add_row(apply(KSOP_MINUS, {column(t), copy(a)}), largest ? 'G' : 'L');
            add_row(apply(KSOP_MINUS, {apply(KSOP_PLUS, {apply(KSOP_MINUS, {column(t), copy(a)}),
                                                         apply(KSOP_MULTIPLY, {number(signed_m), column(z)})}),
                                       number(signed_m)}),
                    largest ? 'L' : 'G');
            starts.push_back(copy(a));
            switched_starts_.push_back({z, [this, starts, k, largest](const std::vector<double>& x) {
                                            return chosen(starts, x, largest) == static_cast<int>(k) ? 1.0 : 0.0;
                                        }});
        }
        int sum = ones[0];
        for (size_t k = 1; k < ones.size(); ++k) sum = apply(KSOP_PLUS, {sum, ones[k]});
        add_row(apply(KSOP_MINUS, {sum, number(1.0)}), 'E');
        switched_starts_.push_back({t, [this, starts, largest](const std::vector<double>& x) {
                                        return value(starts[chosen(starts, x, largest)], x);
                                    }});
        nodes_[id] = Node{KSOP_PUSHVAR, t, {}};
        kinks_.push_back({largest, starts});
        ++switched_;
        return true;
    }

    // ---- Start values of the 0-1 forms

    // The magnitude of an expression's constant part (its value with every
    // column at 0), at least 1.
    double unit_at_origin(int id) const {
        const double v = std::fabs(value(id, std::vector<double>(lower_.size(), 0.0)));
        return std::isfinite(v) ? std::max(1.0, v) : 1.0;
    }
    double value(int id, const std::vector<double>& x) const {
        Expression tape;
        const std::vector<int> words = words_of(id);
        double v = 0.0;
        if (compile_expression(words.data(), static_cast<int>(words.size()), constants_, static_cast<int>(x.size()),
                               tape) != KSERR_NONE ||
            tape.evaluate(x.data(), v, nullptr) != KSERR_NONE)
            return 0.0;
        return v;
    }
    int chosen(const std::vector<int>& arguments, const std::vector<double>& x, bool largest) const {
        int best = 0;
        double best_value = value(arguments[0], x);
        for (size_t k = 1; k < arguments.size(); ++k) {
            const double v = value(arguments[k], x);
            if (largest ? v > best_value : v < best_value) best = static_cast<int>(k), best_value = v;
        }
        return best;
    }

    const NlpCode& in_;
    const bool binaries_;
    const double largest_switched_;
    double row_unit_ = 1.0;  // unit_at_origin of the row (or objective) being visited
    const std::vector<double>& implied_lower_;
    const std::vector<double>& implied_upper_;
    std::vector<Node> nodes_;
    std::vector<int> depth_;  // of the nodes parse made
    std::vector<double> constants_;
    std::vector<double> lower_, upper_;
    std::vector<char> types_;
    Row objective_;
    std::vector<Row> rows_;
    std::vector<Epigraph> epigraphs_;
    std::vector<std::pair<bool, std::vector<int>>> kinks_;  // every rewritten term: largest, its arguments
    int switched_ = 0;
    bool simplified_ = false;  // a term without a kink where the columns can be
    std::vector<std::pair<int, std::function<double(const std::vector<double>&)>>> switched_starts_;
};

}  // namespace

bool rewrite_nonsmooth(const NlpCode& in, bool binaries, const std::vector<double>& implied_lower,
                       const std::vector<double>& implied_upper, NlpCode& out, NonsmoothRewrite& rewrite,
                       bool for_global_search) {
    // Most models hold no such term: a look at the words first.
    if (std::none_of(in.code.begin(), in.code.end(),
                     [](int w) { return w == KSOP_ABS || w == KSOP_MAX || w == KSOP_MIN; }))
        return false;
    const bool implied = implied_lower.size() == in.lower.size() && implied_upper.size() == in.upper.size();
    return Rewriter(in, binaries, implied ? implied_lower : in.lower, implied ? implied_upper : in.upper,
                    for_global_search ? kLargestSwitchedGlobal : kLargestSwitched)
        .run(out, rewrite);
}

void settle_epigraphs(const NonsmoothRewrite& rewrite, std::vector<double>& x) {
    for (auto e = rewrite.epigraphs.rbegin(); e != rewrite.epigraphs.rend(); ++e) {
        double best = e->largest ? -kInf : kInf;
        bool evaluated = true;
        for (const Expression& a : e->arguments) {
            double v = 0.0;
            if (a.evaluate(x.data(), v, nullptr) != KSERR_NONE || !std::isfinite(v)) {
                evaluated = false;
                break;
            }
            best = e->largest ? std::max(best, v) : std::min(best, v);
        }
        if (evaluated && static_cast<size_t>(e->column) < x.size()) x[e->column] = best;
    }
}

namespace {

// The model as given at the point of its own columns (the store's first),
// where a linearization or a rewrite made the store: its objective, its
// own rows' slacks and the point's breach of them and of its own columns'
// bounds. A 0-1 form lets the columns it adds take values a hair of its
// big M past the terms' (a binary within the integer tolerance of 1, times
// an M of 3E6), and those values are no part of the model's answer. The
// model's linear rows (and a linear objective) are the store's own, as it
// holds them; the others are evaluated from their code, compiled at load.
void take_own_values(const ModelStore& s, const InstructionModel& own, std::vector<double>& x,
                     std::vector<double>& activity, double& objective, double& infeasibility) {
    if (x.size() != static_cast<size_t>(s.columns()) || activity.size() != static_cast<size_t>(s.rows()) ||
        own.variables > s.columns() || own.constraints > s.rows())
        return;
    auto value_of = [&](int row, double& v) {
        return !own.tape(row).nodes.empty() && own.tape(row).evaluate(x.data(), v, nullptr) == KSERR_NONE &&
               std::isfinite(v);
    };
    double f = objective;
    if (own.kind(-1) != RowAnalysis::Linear && !value_of(-1, f)) return;
    std::vector<double> rows = activity;
    double breach = 0.0;
    for (int i = 0; i < own.constraints; ++i) {
        const char own_type = own.row_types[i], type = s.row_types[i];
        if (own.kind(i) == RowAnalysis::Linear) {
            if (type == 'G' || type == 'E' || type == 'R') breach = std::max(breach, s.row_lower[i] - rows[i]);
            if (type == 'L' || type == 'E' || type == 'R') breach = std::max(breach, rows[i] - s.row_upper[i]);
            continue;
        }
        double g = 0.0;
        if (!value_of(i, g)) return;
        // g <= 0, >= 0 or = 0: its slack as the report takes it from the
        // store's row (right-hand side less activity, or the reverse).
        if (own_type == 'G') breach = std::max(breach, -g);
        else if (own_type == 'L') breach = std::max(breach, g);
        else if (own_type == 'E') breach = std::max(breach, std::fabs(g));
        const double slack = own_type == 'G' ? g : -g;
        if (type == own_type && (type == 'L' || type == 'E') && !is_infinite(s.row_upper[i])) rows[i] = s.row_upper[i] - slack;
        else if (type == own_type && type == 'G' && !is_infinite(s.row_lower[i])) rows[i] = s.row_lower[i] + slack;
    }
    for (int j = 0; j < own.variables; ++j) {
        if (!is_infinite(s.column_lower[j])) breach = std::max(breach, s.column_lower[j] - x[j]);
        if (!is_infinite(s.column_upper[j])) breach = std::max(breach, x[j] - s.column_upper[j]);
    }
    activity = std::move(rows);
    objective = f;
    infeasibility = breach;
}

void take_own_values(ModelStore& s) {
    const InstructionModel* own = s.linearized_from != nullptr                              ? s.linearized_from.get()
                                  : s.nonsmooth != nullptr && s.nonsmooth->original != nullptr ? s.nonsmooth->original.get()
                                                                                           : nullptr;
    if (own == nullptr) return;
    Solution& sol = s.solution;
    if (sol.has_lp) take_own_values(s, *own, sol.primal, sol.activity, sol.lp_objective, sol.lp_infeasibility);
    if (sol.has_incumbent) {
        const double before = sol.mip_objective;
        take_own_values(s, *own, sol.mip_primal, sol.mip_activity, sol.mip_objective, sol.mip_infeasibility);
        if (sol.has_global && sol.global_objective == before) sol.global_objective = sol.mip_objective;
    }
}

// The epigraph columns settled at their terms' values (see the header).
void settle_epigraph_columns(ModelStore& s) {
    if (s.nonsmooth == nullptr) return;
    Solution& sol = s.solution;
    if (!s.nonsmooth->linear_epigraphs.empty()) {
        // A linear program: each epigraph column at its term's value, and the
        // rows and objective from the matrix again.
        auto settle = [&](std::vector<double>& x, std::vector<double>& activity, double& objective) {
            if (x.size() != static_cast<size_t>(s.columns())) return;
            for (const LinearEpigraph& e : s.nonsmooth->linear_epigraphs) {
                double best = e.largest ? -kInf : kInf;
                for (const LinearForm& a : e.arguments) {
                    double v = a.constant;
                    for (const auto& [c, w] : a.terms) v += w * x[c];
                    best = e.largest ? std::max(best, v) : std::min(best, v);
                }
                if (std::isfinite(best)) x[e.column] = best;
            }
            activity.assign(s.rows(), 0.0);
            objective = s.objective_constant;
            for (int j = 0; j < s.columns(); ++j) {
                objective += s.objective[j] * x[j];
                for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
                    activity[s.row_indices[k]] += s.coefficients[k] * x[j];
            }
        };
        if (sol.has_lp) settle(sol.primal, sol.activity, sol.lp_objective);
        if (sol.has_incumbent) {
            double objective = sol.mip_objective;
            settle(sol.mip_primal, sol.mip_activity, objective);
            if (sol.has_global && sol.global_objective == sol.mip_objective) sol.global_objective = objective;
            sol.mip_objective = objective;
        }
        return;
    }
    if (s.instructions == nullptr) return;
    const InstructionModel& im = s.instructions->with_tapes();
    auto settle = [&](std::vector<double>& x, std::vector<double>& activity, double& objective) {
        if (x.size() != static_cast<size_t>(s.columns())) return;
        std::vector<double> settled = x;
        settle_epigraphs(*s.nonsmooth, settled);
        double f = 0.0;
        std::vector<double> rows(s.rows(), 0.0);
        if (im.tape(-1).evaluate(settled.data(), f, nullptr) != KSERR_NONE) return;
        for (int i = 0; i < s.rows(); ++i) {
            double v = 0.0;
            if (im.tape(i).evaluate(settled.data(), v, nullptr) != KSERR_NONE) return;
            rows[i] = v - im.constant(i);
        }
        x = std::move(settled);
        activity = std::move(rows);
        objective = f;
    };
    if (sol.has_lp) settle(sol.primal, sol.activity, sol.lp_objective);
    if (sol.has_incumbent) {
        double objective = sol.mip_objective;
        settle(sol.mip_primal, sol.mip_activity, objective);
        if (sol.has_global && sol.global_objective == sol.mip_objective) sol.global_objective = objective;
        sol.mip_objective = objective;
    }
}

}  // namespace

void settle_nonsmooth_solution(ModelStore& s) {
    settle_epigraph_columns(s);
    take_own_values(s);
}

namespace {

// Whether a row that is not linear (the only kind that can) holds a
// nonsmooth operator, or with `logic` a logical one or a comparison.
bool holds_kinks(const InstructionModel& im, bool logic) {
    for (int i = -1; i < im.constraints; ++i) {
        if (im.kind(i) == RowAnalysis::Linear) continue;
        for (const auto& node : im.tape(i).nodes)
            switch (node.opcode) {
                case KSOP_ABS: case KSOP_MAX: case KSOP_MIN: return true;
                case KSOP_IF: case KSOP_EQUAL: case KSOP_NOTEQUAL: case KSOP_LTOREQ: case KSOP_GTOREQ:
                case KSOP_LTHAN: case KSOP_GTHAN: case KSOP_AND: case KSOP_OR: case KSOP_NOT:
                    if (logic) return true;
                    break;
                default: break;
            }
    }
    return false;
}

}  // namespace

bool solve_global_rewritten(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc) {
    return solve_kinks_rewritten(m, handle, s, status, rc, true);
}

bool solve_kinks_rewritten(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc, bool global) {
    // (a copy is never copied again)
    if (s.instructions == nullptr || s.linearized_from != nullptr || m.for_global_search) return false;
    // A local solve's load may have rewritten some kinks and left others
    // standing (their 0-1 forms refused past arguments of 1e6): the copy is
    // made of the rewritten model, whose columns and rows it keeps first, and
    // takes the rest in the larger 0-1 forms (nested kinks in millions went
    // to the integer nonlinear search with kinks in its relaxations: 1-17 s).
    if (s.nonsmooth != nullptr && global) return false;
    // A local solve takes the copy where the caller chose a degree of
    // linearization that left the terms standing; one that never chose
    // leaves the model to the nonlinear solvers as loaded.
    double degree = 0.0;
    if (!global && !m.parameters.get_double(kParamLinearization, degree) &&
        !m.environment->parameters.get_double(kParamLinearization, degree))
        return false;
    // Conditions kept beside the code are not carried into the copy.
    if (!s.semicontinuous.empty() || !s.ordered_sets.empty() || !s.all_different.empty() ||
        !s.excluded_assignments.empty() || !s.cones.empty() || !s.quadratic_terms.empty())
        return false;
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = im.variables, rows = im.constraints;
    if (im.random_parameters > 0 || im.has_cone() || n != s.columns() || rows != s.rows() || im.objectives > 1)
        return false;
    if (!holds_kinks(*s.instructions, !global)) return false;
    std::vector<int> code(im.code.begin(), im.code.end());
    std::vector<double> constants = im.constants;
    std::vector<char> row_types = im.row_types, types = s.column_types;
    std::vector<double> lower = s.column_lower, upper = s.column_upper;
    std::vector<int> objective_starts = im.objective_starts, objective_lengths = im.objective_lengths;
    std::vector<int> row_starts = im.row_starts, row_lengths = im.row_lengths;
    std::vector<double> start = s.start_point.size() == static_cast<size_t>(n) ? s.start_point : im.initial_values;
    int sense = im.senses.empty() ? 1 : im.senses[0];

    // The copy, with the nonsmooth operators rewritten at its load (for a
    // local solve the logical ones and comparisons too, which the global
    // search bounds as they stand), in the 0-1 form up to the global
    // search's larger arguments: nested kinks in arguments of 1e6 left
    // standing took the integer nonlinear search 1-60 s each, where the
    // copy is a convex integer QP answered in a tenth of a second.
    ScratchModel scratch(m);
    Model* copy = &scratch.model();
    copy->parameters.set_int(kParamLinearization, global ? kLinearizeMath : kLinearizeLogic);
    copy->for_global_search = true;
    pKSmodel copy_handle = scratch.handle();
    if (KSloadNLPCode(copy_handle, rows, im.objectives, n, static_cast<int>(constants.size()), &sense,
                      row_types.data(), types.data(), code.data(), static_cast<int>(code.size()), nullptr,
                      constants.data(), start.empty() ? nullptr : start.data(), objective_starts.data(),
                      objective_lengths.data(), row_starts.data(), row_lengths.data(), lower.data(),
                      upper.data()) != KSERR_NONE)
        return false;
    const ModelStore& r = store_of(*copy);
    if (r.nonsmooth == nullptr && r.linearized_from == nullptr) return false;
    if (global) rc = solve_global(copy_handle, status);
    else if (r.integer_columns() > 0) rc = KSsolveMIP(copy_handle, status);
    else rc = KSoptimize(copy_handle, 0, status);

    // The answer at the model's own columns, its rows and objective
    // evaluated there, given as the global search gives its own: the same
    // point and status as the continuous and the integer answer.
    const Solution& found = r.solution;
    Solution sol;
    sol.method = found.method;
    sol.elapsed = found.elapsed;
    sol.nlp_iterations = found.nlp_iterations;
    sol.simplex_iterations = found.simplex_iterations;
    sol.barrier_iterations = found.barrier_iterations;
    sol.mip_nodes = found.mip_nodes;
    sol.tightened_integer_tolerance = found.tightened_integer_tolerance;
    const bool integer = found.has_mip && (r.integer_columns() > 0 || !found.has_lp);
    const int verdict = found.has_global ? found.global_status : integer ? found.mip_status : found.lp_status;
    const bool point = integer ? found.has_incumbent : found.has_lp;
    std::vector<double> x = integer ? found.mip_primal : found.primal;
    x.resize(n, 0.0);
    sol.has_lp = sol.has_mip = sol.has_global = true;
    sol.lp_status = sol.mip_status = sol.global_status = verdict;
    sol.global_bound = sol.mip_bound = found.has_global ? found.global_bound : integer ? found.mip_bound : found.lp_objective;
    const EvalContext context = context_of(m, handle);
    std::vector<double> activity(rows, 0.0);
    double objective = 0.0;
    auto evaluate = [&](const std::vector<double>& at, double& f, std::vector<double>& a) {
        if (im.tape(-1).evaluate(at.data(), f, &context) != KSERR_NONE || !std::isfinite(f)) return false;
        for (int i = 0; i < rows; ++i) {
            double v = 0.0;
            if (im.tape(i).evaluate(at.data(), v, &context) != KSERR_NONE || !std::isfinite(v)) return false;
            a[i] = v - im.constant(i);
        }
        return true;
    };
    auto row_violation = [&](const std::vector<double>& a) {
        double worst = 0.0;
        for (int i = 0; i < rows; ++i) {
            if (!is_infinite(s.row_lower[i])) worst = std::max(worst, s.row_lower[i] - a[i]);
            if (!is_infinite(s.row_upper[i])) worst = std::max(worst, a[i] - s.row_upper[i]);
        }
        return worst;
    };
    bool evaluated = evaluate(x, objective, activity);
    // The rewritten model's rows hold within the local solver's tolerance,
    // which leaves a column a hair inside a bound it belongs at (its terms
    // rewritten, a point just off the kink's side can look better there). A
    // column that near its bound goes onto it where the model's own rows
    // hold as well and its own objective is no worse.
    if (evaluated && point) {
        std::vector<double> trial_activity(rows, 0.0);
        int trials = 0;
        for (int j = 0; j < n && trials < 1000; ++j)
            for (double bound : {s.column_lower[j], s.column_upper[j]}) {
                if (is_infinite(bound) || x[j] == bound || std::fabs(x[j] - bound) > 1e-7 * (1.0 + std::fabs(bound)))
                    continue;
                ++trials;
                std::vector<double> y = x;
                y[j] = bound;
                double f = 0.0;
                if (evaluate(y, f, trial_activity) && s.sense * f <= s.sense * objective &&
                    row_violation(trial_activity) <= row_violation(activity)) {
                    x = std::move(y);
                    objective = f;
                    activity = trial_activity;
                }
                break;
            }
    }
    if (!evaluated) objective = integer ? found.mip_objective : found.lp_objective;
    // A local solve's copy holds its 0-1 columns to the search's integrality
    // tolerance only: an answer whose point breaks the model's own rows is
    // none of the model's, which is then solved as it stands.
    if (!global && point) {
        const Units units = feasibility_units(s, context);
        if (!evaluated || relative_violation(s, x, activity, &context, kTermFeasibility, false, &units) > kPointFeasibility)
            return false;
    }
    double violation = row_violation(activity);
    for (int j = 0; j < n; ++j) {
        if (!is_infinite(s.column_lower[j])) violation = std::max(violation, s.column_lower[j] - x[j]);
        if (!is_infinite(s.column_upper[j])) violation = std::max(violation, x[j] - s.column_upper[j]);
    }
    sol.primal = sol.mip_primal = x;
    sol.activity = sol.mip_activity = activity;
    sol.lp_objective = sol.mip_objective = sol.global_objective = objective;
    sol.lp_infeasibility = sol.mip_infeasibility = violation;
    sol.has_incumbent = point;
    // A linear program's prices stand for the model's own rows; the
    // integer and global searches give none.
    sol.duals.assign(rows, 0.0);
    sol.reduced_costs.assign(n, 0.0);
    if (!integer && found.duals.size() >= static_cast<size_t>(rows) && found.reduced_costs.size() >= static_cast<size_t>(n)) {
        std::copy(found.duals.begin(), found.duals.begin() + rows, sol.duals.begin());
        std::copy(found.reduced_costs.begin(), found.reduced_costs.begin() + n, sol.reduced_costs.begin());
    }
    s.clear_solution();
    s.solution = std::move(sol);
    s.progress = r.progress;
    if (r.error_row < rows) s.error_row = r.error_row;
    if (!global && r.integer_columns() > 0) {
        // One last report of the copy's search totals on the model's own
        // handle: a caller that counts the steps from the reports sees the
        // search's own count, not the last one a report of the copy
        // happened to catch.
        Progress& p = s.progress;
        p.nodes = s.solution.mip_nodes;
        p.active_nodes = 0;
        p.status = s.solution.lp_status;
        Registration<KS_CALLBACK> callback;
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            callback = m.callback;
        }
        if (callback.function != nullptr) callback.function(handle, kLocationNonlinear, callback.user_data);
    }
    return true;
}

}  // namespace korva
