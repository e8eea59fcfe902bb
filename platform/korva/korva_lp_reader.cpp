// The LP-format reader (see korva_lp_reader.h).
#include "korva_lp_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "korva_mps_reader.h"

namespace korva {
namespace {

// Reads an LP-format text model into a ModelStore in two passes. The text is first cut into tokens
// that remember their line and whether they open it, since a section word counts only at the start
// of a line. LpReader then moves one cursor over the tokens: read() picks the section, its parser
// consumes up to the next section word, and the results gather in per-column and per-row arrays.
// store() runs after a successful read(), when bounds and types are final, and fills the model.
// The first fault stops the work and is reported with its line, and the caller's model is replaced
// only on full success.
enum class Tok { Name, Number, Less, Greater, Equal, Colon, Plus, Minus, Star, Caret, Slash, Open, Close, End };

struct Token {
    Tok kind;
    std::string text;    // a name as written
    double value = 0.0;  // a number
    int line = 0;
    bool first = false;  // first on its line
};

// Section words, "free", "inf" and the set types are compared through this, so they match in any
// case; variable and row names keep their case. The cast to unsigned char is needed because
// std::tolower is undefined for negative char values.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Digits and "." cannot start a name, so "3x" splits into the number 3 and the name x. Bytes from
// 0x80 up are accepted one by one, which lets UTF-8 names through unchanged.
bool name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || std::string_view("_!\"#$%&(),;?@`'{}|~").find(c) != std::string_view::npos ||
           static_cast<unsigned char>(c) >= 0x80;
}
// "/" may continue a name but not start one: "a/b" is a single name, while the "/" after "]"
// becomes a Slash token.
bool name_char(char c) { return name_start(c) || is_digit(c) || c == '.' || c == '/'; }

struct Fault {
    int line;
    std::string text;
};

// Cuts the text into tokens; false with the fault on a character that
// belongs to no token.
bool tokenize(const std::string& text, std::vector<Token>& out, Fault& fault) {
    int line = 1;
    bool first = true;
    size_t i = 0;
    const size_t n = text.size();
    // Stamps each token with the current line and the first-on-line flag, then clears the flag
    // until the next line end.
    auto push = [&](Tok kind, std::string name = {}, double value = 0.0) {
        out.push_back({kind, std::move(name), value, line, first});
        first = false;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            // "\r\n" counts as one line end, and a lone "\r" also ends a line, so fault lines stay
            // right for all three conventions.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
            ++line;
            first = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '\\') {
            // "\* ... *\" may span lines; else "\" comments to the end of the line.
            const size_t close = i + 1 < n && text[i + 1] == '*' ? text.find("*\\", i + 2) : std::string::npos;
            // A "\*" with no closing "*\" after it falls through to the line-comment branch and
            // hides only the rest of its own line.
            if (close != std::string::npos) {
                for (; i < close + 2; ++i) {
                    // Line ends inside the comment still count, with "\r\n" counted once at its
                    // "\n". Setting first again lets a section word that follows a multi-line
                    // comment be recognised.
                    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n'))) {
                        ++line;
                        first = true;
                    }
                }
                continue;
            }
            while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
            continue;
        }
        // A "." opens a number only when a digit follows, as in ".5".
        if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(text[i + 1]))) {
            size_t j = i;
            while (j < n && is_digit(text[j])) ++j;
            if (j < n && text[j] == '.') ++j;
            while (j < n && is_digit(text[j])) ++j;
            if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
                // The exponent is taken only if a digit follows the "e" and its optional sign. So
                // "2e1" is 20, while "2ex" is the number 2 followed by the name ex.
                if (k < n && is_digit(text[k])) {
                    while (k < n && is_digit(text[k])) ++k;
                    j = k;
                }
            }
            double v = 0.0;
            if (!read_real_text(std::string_view(text).substr(i, j - i), v)) {
                fault = {line, "a number that cannot be read"};
                return false;
            }
            push(Tok::Number, {}, v);
            i = j;
            continue;
        }
        if (name_start(c)) {
            size_t j = i;
            while (j < n && name_char(text[j])) ++j;
            std::string name = text.substr(i, j - i);
            const std::string word = lower(name);
            // Infinity becomes a Number token, so it can stand where a bound or right-hand side is
            // read; a minus before it is a separate token. No variable can therefore be called inf
            // or infinity, in any case.
            if (word == "inf" || word == "infinity") {
                push(Tok::Number, name, HUGE_VAL);
            } else {
                push(Tok::Name, std::move(name));
            }
            i = j;
            continue;
        }
        const char next = i + 1 < n ? text[i + 1] : '\0';
        switch (c) {
            case '<':
                if (next == '-') {
                    fault = {line, "indicator constraints are not taken"};
                    return false;
                }
                push(Tok::Less);
                i += next == '=' ? 2 : 1;
                continue;
            case '>':
                push(Tok::Greater);
                i += next == '=' ? 2 : 1;
                continue;
            case '=':
                // "=<" and "=>" mean the same as "<=" and ">=", and "==" is the same as "=".
                if (next == '<') {
                    push(Tok::Less);
                } else if (next == '>') {
                    push(Tok::Greater);
                } else {
                    push(Tok::Equal);
                }
                i += next == '<' || next == '>' || next == '=' ? 2 : 1;
                continue;
            case '-':
                if (next == '>') {
                    fault = {line, "indicator constraints are not taken"};
                    return false;
                }
                push(Tok::Minus);
                break;
            case ':': push(Tok::Colon); break;
            case '+': push(Tok::Plus); break;
            case '*': push(Tok::Star); break;
            case '^': push(Tok::Caret); break;
            case '/': push(Tok::Slash); break;
            case '[': push(Tok::Open); break;
            case ']': push(Tok::Close); break;
            default: fault = {line, std::string("the character \"") + c + "\" is not expected"}; return false;
        }
        ++i;
    }
    // The parser relies on this closing token: looking one token past a name stays in range, and
    // every loop meets something to stop at. It carries the last line number for faults at the end
    // of the text.
    out.push_back({Tok::End, {}, 0.0, line, true});
    return true;
}

enum class Section { None, Objective, Rows, Bounds, Integers, Binaries, Semis, Sos, End };

constexpr const char* kNoObjectiveStart = "the file does not start with Minimize or Maximize";

// An expression: constant + linear terms + quadratic monomials.
struct Expr {
    double constant = 0.0;
    // Tells a written constant from none at all, so that the 0 in "0 <= x + y" is still seen as a
    // left-hand number.
    bool has_constant = false;
    std::vector<std::pair<int, double>> linear;  // by column, in order written
    // The smaller column comes first in the key, so x * y and y * x add up in one entry.
    std::map<std::pair<int, int>, double> quadratic;  // monomial x_i x_j (i <= j)
    bool has_terms() const { return !linear.empty() || !quadratic.empty(); }
    bool empty() const { return !has_terms() && !has_constant; }
};

// Recursive-descent reader with one cursor. The token list must end with Tok::End. An object
// serves one file: call read() once and, if it succeeds, store() once, since store() moves results
// out.
class LpReader {
public:
    explicit LpReader(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    // The file starts with the objective's sense.
    bool starts_with_objective() const {
        size_t length = 0;
        return section_at(0, length) == Section::Objective;
    }

    // Sections may come in any order after the objective and may repeat, apart from the objective
    // itself. Each section parser leaves the cursor on the next section word or the end, which the
    // next round of the loop looks up.
    bool read(Fault& fault) {
        fault_ = &fault;
        size_t length = 0;
        if (!starts_with_objective()) return fail(t_[0], kNoObjectiveStart);
        while (true) {
            const Section s = section_at(k_, length);
            if (s == Section::None) return fail(at(), "a section word (Subject To, Bounds, End ...) is expected here");
            // Reached by the word End as well as by the end of the text, so End may be left out,
            // and tokens after it are not parsed.
            if (s == Section::End) return true;
            if (s == Section::Objective) {
                if (objective_read_) return fail(at(), "a second objective");
                objective_read_ = true;
                // The prefix is enough, because section_at has already limited the word to the
                // known spellings: those with "max" give -1, the others 1.
                sense_ = lower(at().text).compare(0, 3, "max") == 0 ? -1 : 1;
            }
            k_ += length;
            bool ok = true;
            switch (s) {
                case Section::Objective: ok = objective(); break;
                case Section::Rows: ok = rows(); break;
                case Section::Bounds: ok = bounds(); break;
                case Section::Integers:
                case Section::Binaries:
                case Section::Semis: ok = name_list(s); break;
                case Section::Sos: ok = sos(); break;
                default: break;
            }
            if (!ok) return false;
        }
    }

    // Works from the final state of all sections, so a bound given after an integer or
    // semi-continuous list still counts. It fails only for semi-continuous bounds, and does so
    // before anything is written to s.
    bool store(ModelStore& s, Fault& fault) {
        const int n = static_cast<int>(names_.size());
        std::vector<char> types(n, 'C');
        std::vector<ModelStore::SemiContinuous> semicontinuous;
        for (int j = 0; j < n; ++j) {
            // The type is settled here and not in name_list, because column_type also looks at the
            // bounds, which later sections can change.
            if (integer_[j]) types[j] = column_type(integer_[j], lower_[j], upper_[j]);
            if (semi_[j]) {
                // Infinite upper bounds pass this test. The fault points to the line where the
                // variable was listed as semi-continuous, not to the line of its bound.
                if (lower_[j] < 0.0 || upper_[j] < lower_[j]) {
                    fault = {semi_line_[j], "a semi-continuous variable needs bounds 0 <= lower <= upper"};
                    return false;
                }
                semicontinuous.push_back({j, lower_[j], upper_[j]});
            }
        }
        std::vector<double> objective(n, 0.0);
        // A variable written twice in the objective has its coefficients added: "x + 2 x" gives 3.
        for (const auto& [j, v] : objective_.linear) objective[j] += v;
        std::vector<Triple> triples;
        for (size_t i = 0; i < row_terms_.size(); ++i)
            for (const auto& [j, v] : row_terms_[i]) triples.push_back({static_cast<int>(i), j, v});
        set_linear_program(s, sense_, objective_.constant, std::move(objective), row_lower_, row_upper_, triples, lower_,
                           upper_, std::move(types));
        s.semicontinuous = std::move(semicontinuous);
        for (const auto& [key, c] : quadratic_) {
            const auto [row, i, j] = key;
            // Squares are doubled and products are not, as in the entries of a symmetric Q in one
            // half of x'Qx: 3 x ^ 2 is stored as 6 and 4 x * y as 4. Monomials that cancelled to
            // zero are dropped. Row -1 marks the objective.
            if (c != 0.0) s.quadratic_terms.push_back({row, i, j, i == j ? 2 * c : c});
        }
        s.ordered_sets = std::move(sets_);
        s.row_names = row_names_;
        s.column_names = names_;
        s.objective_name = objective_name_;
        s.title.clear();
        return true;
    }

private:
    const Token& at() const { return t_[k_]; }
    // Clamped to the closing End token, so looking ahead near the end of the text cannot run out
    // of range.
    const Token& peek(size_t ahead) const { return t_[std::min(k_ + ahead, t_.size() - 1)]; }

    // Records the fault and returns false, so a parser can write "return fail(...)". It writes
    // through fault_, which read() must have set first.
    bool fail(const Token& where, const std::string& text) {
        *fault_ = {where.line, text};
        return false;
    }

    // The section word that starts at token k (first on its line, not a
    // row name followed by ":"), with its length in tokens.
    Section section_at(size_t k, size_t& length) const {
        const Token& w = t_[k];
        length = 1;
        if (w.kind == Tok::End) return Section::End;
        // All three conditions keep section words usable as names: "x + max" holds a variable max
        // when it is not first on its line, and "bounds: x >= 1" is a row. Reading k + 1 is in
        // range because End was handled above.
        if (w.kind != Tok::Name || !w.first || t_[k + 1].kind == Tok::Colon) return Section::None;
        const std::string word = lower(w.text);
        auto next_is = [&](size_t ahead, const char* text) {
            const Token& x = t_[std::min(k + ahead, t_.size() - 1)];
            return x.kind == Tok::Name && lower(x.text) == text;
        };
        for (const char* objective : {"minimize", "minimise", "minimum", "min", "maximize", "maximise", "maximum", "max"})
            if (word == objective) return Section::Objective;
        if (word == "st" || word == "s.t." || word == "st.") return Section::Rows;
        // Lazy constraints and user cuts are read as ordinary rows, with no mark left on them.
        if ((word == "subject" && next_is(1, "to")) || (word == "such" && next_is(1, "that")) ||
            (word == "lazy" && next_is(1, "constraints")) || (word == "user" && next_is(1, "cuts"))) {
            length = 2;
            return Section::Rows;
        }
        if (word == "bounds" || word == "bound") return Section::Bounds;
        if (word == "general" || word == "generals" || word == "gen" || word == "integer" || word == "integers")
            return Section::Integers;
        if (word == "binary" || word == "binaries" || word == "bin") return Section::Binaries;
        // "-" cannot be part of a name, so "semi-continuous" arrives as the three tokens semi,
        // Minus and continuous.
        if (word == "semi" && t_[k + 1].kind == Tok::Minus && next_is(2, "continuous")) {
            length = 3;
            return Section::Semis;
        }
        if (word == "semis" || word == "semi" || word == "semi-continuous") return Section::Semis;
        if (word == "sos") return Section::Sos;
        if (word == "end") return Section::End;
        return Section::None;
    }

    bool at_section() const {
        size_t length;
        return at().kind == Tok::End || section_at(k_, length) != Section::None;
    }
    bool at_row_name() const { return at().kind == Tok::Name && peek(1).kind == Tok::Colon; }
    bool at_sense() const {
        return at().kind == Tok::Less || at().kind == Tok::Greater || at().kind == Tok::Equal;
    }

    // Finds the column of a name or creates it, in order of first appearance, with bounds 0 to
    // infinity and no integer mark. Any section may introduce a variable this way. Every
    // per-column array must grow here together, as they share one index.
    int column(const std::string& name) {
        const auto found = columns_.find(name);
        if (found != columns_.end()) return found->second;
        const int j = static_cast<int>(names_.size());
        columns_.emplace(name, j);
        names_.push_back(name);
        lower_.push_back(0.0);
        upper_.push_back(kInfinity);
        integer_.push_back(0);
        semi_.push_back(0);
        semi_line_.push_back(0);
        return j;
    }

    // A name that can be a variable here (not a section word or a row name).
    bool at_variable() const { return at().kind == Tok::Name && !at_section() && !at_row_name(); }

    // Signs before a term: +1 or -1, and whether any was written.
    double signs(bool& written) {
        double sign = 1.0;
        written = false;
        while (at().kind == Tok::Plus || at().kind == Tok::Minus) {
            if (at().kind == Tok::Minus) sign = -sign;
            written = true;
            ++k_;
        }
        return sign;
    }

    // Reads "[ ... ]" with an optional "/ number" after it. Terms are gathered apart from the
    // expression because the divisor comes last and applies to all of them: "- [ 2 x ^ 2 + 4 x * y
    // ] / 2" adds -1 to the square of x and -2 to x * y. Without a divisor the coefficients are
    // taken as written.
    bool quadratic_part(Expr& e, double outer_sign) {
        const Token& open = at();
        ++k_;  // [
        bool first = true;
        std::map<std::pair<int, int>, double> terms;
        while (at().kind != Tok::Close) {
            bool written;
            const double sign = signs(written);
            if (!first && !written) return fail(at(), "a term in brackets needs a sign before it");
            first = false;
            double coefficient = sign;
            if (at().kind == Tok::Number) {
                coefficient *= at().value;
                ++k_;
                if (at().kind == Tok::Star) ++k_;
            }
            if (!at_variable()) return fail(at(), "a variable is expected in brackets");
            const int a = column(at().text);
            ++k_;
            // A square is a product of the variable with itself, so b stays equal to a unless "*
            // y" follows.
            int b = a;
            if (at().kind == Tok::Caret) {
                ++k_;
                if (at().kind != Tok::Number || at().value != 2.0) return fail(at(), "only squares (^ 2) are taken");
                ++k_;
            } else if (at().kind == Tok::Star) {
                ++k_;
                if (!at_variable()) return fail(at(), "a variable is expected after *");
                b = column(at().text);
                ++k_;
            } else {
                return fail(at(), "a product x * y or a square x ^ 2 is expected in brackets");
            }
            if (!std::isfinite(coefficient)) return fail(open, "a coefficient that is not finite");
            // Repeated products are summed: "4 x * y + 2 y * x" leaves one entry of 6.
            terms[{std::min(a, b), std::max(a, b)}] += coefficient;
            if (at().kind == Tok::End) return fail(open, "the bracket is not closed");
        }
        ++k_;  // ]
        double divisor = 1.0;
        if (at().kind == Tok::Slash) {
            ++k_;
            if (at().kind != Tok::Number || at().value == 0.0 || !std::isfinite(at().value))
                return fail(at(), "a number is expected after /");
            divisor = at().value;
            ++k_;
        }
        for (const auto& [key, c] : terms) e.quadratic[key] += outer_sign * c / divisor;
        return true;
    }

    // Terms up to a relation, a row name, a section word or a term without
    // a sign (the start of the next statement).
    bool expression(Expr& e) {
        bool first = true;
        while (!at_section() && !at_row_name() && !at_sense()) {
            const size_t start = k_;
            bool written;
            const double sign = signs(written);
            // No operator joins this token to the term before it, so it belongs to whatever comes
            // next and is left for the caller.
            if (!first && !written) {
                k_ = start;
                break;
            }
            first = false;
            if (at().kind == Tok::Open) {
                if (!quadratic_part(e, sign)) return false;
            } else if (at().kind == Tok::Number) {
                const double v = sign * at().value;
                const Token& number = at();
                ++k_;
                if (at().kind == Tok::Star) ++k_;
                // A number is a coefficient only if a variable follows. In "x + 5" with "Subject
                // To" on the next line, at_variable() rejects the section word and 5 stays a
                // constant; a row name such as "c1:" is rejected the same way.
                if (at_variable()) {
                    if (!std::isfinite(v)) return fail(number, "a coefficient that is not finite");
                    e.linear.push_back({column(at().text), v});
                    ++k_;
                    if (at().kind == Tok::Caret) return fail(at(), "quadratic terms go in brackets [ ]");
                } else {
                    e.constant += v;
                    e.has_constant = true;
                }
            } else if (at_variable()) {
                e.linear.push_back({column(at().text), sign});
                ++k_;
                if (at().kind == Tok::Caret || at().kind == Tok::Star)
                    return fail(at(), "quadratic terms go in brackets [ ]");
            } else {
                return fail(at(), "a term is expected");
            }
        }
        return true;
    }

    bool objective() {
        if (at_row_name()) {
            objective_name_ = at().text;
            k_ += 2;
        }
        if (!expression(objective_)) return false;
        if (!at_section()) return fail(at(), "the objective does not end here");
        if (!std::isfinite(objective_.constant)) return fail(at(), "an objective constant that is not finite");
        // The objective's products share one map with those of the rows, under row -1, which no
        // real row can have.
        for (const auto& [key, c] : objective_.quadratic) quadratic_[{-1, key.first, key.second}] += c;
        return true;
    }

    // A signed number (inf allowed): a right-hand side or a bound.
    bool number(double& v) {
        bool written;
        const double sign = signs(written);
        if (at().kind != Tok::Number) return fail(at(), "a number is expected");
        v = sign * at().value;
        ++k_;
        return true;
    }

    // Sense of a relation token: -1 <=, 1 >=, 0 =.
    int sense_of(const Token& t) const { return t.kind == Tok::Less ? -1 : t.kind == Tok::Greater ? 1 : 0; }

    // Accepts "terms (relation) number", "number (relation) terms" and the range "number
    // (relation) terms (relation) number". Constants among the terms move to the other side: "x +
    // 3 >= 5" gives a lower limit of 2, and "2 <= x + 1 <= 8" gives limits 1 and 7.
    bool rows() {
        while (!at_section()) {
            std::string name;
            const Token& head = at();
            if (at_row_name()) {
                name = at().text;
                k_ += 2;
            }
            Expr terms, left;
            if (!expression(left)) return false;
            if (!at_sense()) return fail(at(), "a relation (<=, >=, =) is expected");
            const int first = sense_of(at());
            ++k_;
            double lo = -kInfinity, up = kInfinity;
            auto apply = [&](int sense, double value) {  // terms (sense) value
                if (sense <= 0) up = std::min(up, value);
                if (sense >= 0) lo = std::max(lo, value);
            };
            // With only a constant read so far, the variables must be on the right of the
            // relation.
            if (!left.has_terms() && left.has_constant) {
                // number (relation) terms [(relation) number]
                if (!expression(terms)) return false;
                if (!terms.has_terms()) return fail(at(), "a row without variables");
                // The sense is flipped because the number stands on the left: "2 <= x" says x >=
                // 2, so -1 becomes 1 and sets the lower limit.
                apply(-first, left.constant - terms.constant);
                if (at_sense()) {
                    const int second = sense_of(at());
                    // "2 <= x <= 8" passes, while "2 <= x >= 8" and any range with "=" are
                    // refused.
                    if (second != first || second == 0) return fail(at(), "a range needs two relations the same way");
                    ++k_;
                    double right = 0.0;
                    if (!number(right)) return false;
                    apply(second, right - terms.constant);
                }
            } else {
                double right = 0.0;
                if (!number(right)) return false;
                terms = std::move(left);
                apply(first, right - terms.constant);
            }
            if (std::isnan(lo) || std::isnan(up)) return fail(head, "a right-hand side that is not a number");
            // Only named rows are checked, so any number of rows may go without a name; theirs is
            // stored as an empty string.
            if (!name.empty() && row_index_.count(name) != 0) return fail(head, "a second row of that name");
            // The row's number is its place in row_names_, row_lower_, row_upper_ and row_terms_,
            // so all four must be extended once for each row.
            const int row = static_cast<int>(row_lower_.size());
            if (!name.empty()) row_index_.emplace(name, row);
            row_names_.push_back(name);
            row_lower_.push_back(lo);
            row_upper_.push_back(up);
            row_terms_.push_back(std::move(terms.linear));
            for (const auto& [key, c] : terms.quadratic) quadratic_[{row, key.first, key.second}] += c;
        }
        return true;
    }

    // Each statement overwrites the side it names and leaves the other alone, so the last one
    // wins: "x >= 2" followed by "x >= 1" leaves a lower bound of 1.
    bool bounds() {
        while (!at_section()) {
            const Token& head = at();
            // Must be tested before the relation form below, which would refuse "free" as a
            // missing relation.
            if (at_variable() && peek(1).kind == Tok::Name && lower(peek(1).text) == "free") {
                const int j = column(at().text);
                lower_[j] = -kInfinity;
                upper_[j] = kInfinity;
                k_ += 2;
                continue;
            }
            if (at_variable()) {  // x (relation) number
                const int j = column(at().text);
                ++k_;
                if (!at_sense()) return fail(at(), "a relation or free is expected after the variable");
                const int sense = sense_of(at());
                ++k_;
                double v = 0.0;
                if (!number(v)) return false;
                set_bound(j, sense, v);
                continue;
            }
            double v = 0.0;  // number (relation) x [(relation) number]
            if (!number(v)) return fail(head, "a bound is expected");
            if (!at_sense()) return fail(at(), "a relation is expected");
            const int sense = sense_of(at());
            ++k_;
            if (!at_variable()) return fail(at(), "a variable is expected");
            const int j = column(at().text);
            ++k_;
            // Mirrored as for rows: in "3 <= x" the number is on the left, so the relation sets
            // the lower bound to 3.
            set_bound(j, -sense, v);
            if (at_sense()) {
                const int second = sense_of(at());
                ++k_;
                if (!number(v)) return false;
                set_bound(j, second, v);
            }
        }
        return true;
    }

    // x (sense) v: -1 upper bound, 1 lower bound, 0 both.
    void set_bound(int j, int sense, double v) {
        if (sense <= 0) upper_[j] = v;
        if (sense >= 0) lower_[j] = v;
    }

    // One loop serves the three list sections, which differ only in what they mark. Names run on
    // over lines until a section word opens a line, and a name not seen before becomes a new
    // column.
    bool name_list(Section s) {
        while (!at_section()) {
            if (!at_variable()) return fail(at(), "a variable name is expected");
            const int j = column(at().text);
            if (s == Section::Integers) integer_[j] = 1;
            if (s == Section::Binaries) integer_[j] = kBinary;
            // Replaces bounds given earlier for the variable; a Bounds section that comes later
            // can change them again.
            if (s == Section::Binaries) {
                lower_[j] = 0.0;
                upper_[j] = 1.0;
            }
            if (s == Section::Semis) {
                semi_[j] = 1;
                semi_line_[j] = at().line;
            }
            ++k_;
        }
        return true;
    }

    // [name:] S1:: x:weight ...
    bool sos() {
        while (!at_section()) {
            // The type itself is also a name before a colon, so the third token decides: in "set1:
            // S1::" it is a name and "set1:" is skipped, in "S1::" it is a second colon and
            // nothing is skipped. The set's name is not kept.
            if (at_row_name() && peek(2).kind == Tok::Name) k_ += 2;  // the set's name
            const std::string type = at().kind == Tok::Name ? lower(at().text) : "";
            if ((type != "s1" && type != "s2") || peek(1).kind != Tok::Colon || peek(2).kind != Tok::Colon)
                return fail(at(), "S1:: or S2:: is expected");
            k_ += 3;
            std::vector<std::pair<double, int>> members;
            // The number after the colon marks a member. The next set's "name: S1::" or "S2::" has
            // a name or a colon there, which ends this set.
            while (at().kind == Tok::Name && peek(1).kind == Tok::Colon && peek(2).kind == Tok::Number) {
                members.push_back({peek(2).value, column(at().text)});
                k_ += 3;
            }
            if (members.empty()) return fail(at(), "a set needs members x:weight");
            // Weights serve only to order the members and are then dropped: "x:3 y:1 z:2" is
            // stored as y, z, x. The stable sort keeps members of equal weight in the order
            // written.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            ModelStore::OrderedSet set{type == "s1" ? '1' : '2', 0, {}};
            for (const auto& m : members) set.columns.push_back(m.second);
            sets_.push_back(std::move(set));
        }
        return true;
    }

    std::vector<Token> t_;
    // Index of the next token to read. It moves past a token only after its kind has been checked,
    // so it never passes the closing End.
    size_t k_ = 0;
    Fault* fault_ = nullptr;
    bool objective_read_ = false;
    int sense_ = 1;
    Expr objective_;
    std::string objective_name_;
    // Maps from name to index. Columns are looked up throughout the parsing, while row_index_
    // serves only to find repeated row names.
    std::unordered_map<std::string, int> columns_, row_index_;
    std::vector<std::string> names_, row_names_;
    std::vector<double> lower_, upper_, row_lower_, row_upper_;
    // integer_ holds 0 for continuous, 1 for integer or kBinary; semi_ holds 0 or 1. The two marks
    // are independent, so a column can carry both.
    std::vector<char> integer_, semi_;
    std::vector<int> semi_line_;
    std::vector<std::vector<std::pair<int, double>>> row_terms_;
    std::map<std::tuple<int, int, int>, double> quadratic_;  // (row, i, j): coefficient of x_i x_j
    std::vector<ModelStore::OrderedSet> sets_;
};

// The fault of a file whose first line with words (number) cannot start an
// LP file, found before the rest is read; false when it may start one. A
// file that starts inside a comment is left to the whole reading.
bool bad_start(const std::string& line, int number, Fault& fault) {
    std::vector<Token> tokens;
    if (!tokenize(line, tokens, fault)) {
        fault.line = number;
        return true;
    }
    if (LpReader(std::move(tokens)).starts_with_objective()) return false;
    fault = {number, kNoObjectiveStart};
    return true;
}

}  // namespace

// Problems are reported in the order read failure, zero byte, overlong line, then syntax.
// fault_line and fault_text are set for the last three only, and out is left untouched unless the
// result is KSERR_NONE.
int read_lp_file(const char* file_name, ModelStore& out, int& fault_line, std::string& fault_text) {
    ModelFileLines lines(file_name);
    if (!lines.opened()) return KSERR_CANNOT_OPEN_FILE;
    std::string text, line;
    Fault fault{0, {}};
    bool started = false;
    for (int number = 1; lines.next(line); ++number) {
        const size_t first = line.find_first_not_of(" \t\f\v");
        // Lines of blanks and "\" comments come before the start.
        if (!started && first != std::string::npos && (line[first] != '\\' || line.compare(first, 2, "\\*") == 0)) {
            started = true;
            if (line[first] != '\\' && bad_start(line, number, fault)) break;
        }
        text += line;
        // Line ends are put back so that the tokenizer's line numbers match those of the file.
        if (!lines.last_line_unended()) text += '\n';
    }
    if (lines.read_failed()) return KSERR_CANNOT_OPEN_FILE;
    if (lines.nul_line() > 0) {
        fault_line = lines.nul_line();
        fault_text = "The line holds a zero byte (NUL).";
        return KSERR_FILE_HOLDS_NUL;
    }
    // The text holds the lines before the overlong one, so its line ends plus one give that line's
    // number.
    if (lines.too_long()) fault = {static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1, "the line is too long"};
    std::vector<Token> tokens;
    // An empty text means no fault so far; one found while the lines were read skips the parsing
    // altogether.
    bool ok = fault.text.empty() && tokenize(text, tokens, fault);
    // Filled separately and moved to out at the very end, so a failed load cannot leave the caller
    // with a partly filled model.
    ModelStore loaded;
    if (ok) {
        LpReader reader(std::move(tokens));
        ok = reader.read(fault) && reader.store(loaded, fault);
    }
    if (!ok) {
        fault_line = fault.line;
        fault_text = fault.text;
        return KSERR_FILE_FORMAT;
    }
    out = std::move(loaded);
    return KSERR_NONE;
}

}  // namespace korva
