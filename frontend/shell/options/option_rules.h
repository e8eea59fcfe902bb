// The options sheet without widgets: the field rules its pages share (range
// checks against a parameter snapshot, the thread-count, hurdle and named
// value rules, the spin step) and the page protocol over a page's table of
// fields (load, compare, check, store, the text replacements after a change).
// The widget side (options_sheet.cpp) only moves values between these
// tables and its controls, so every rule is checked headless.
#pragma once

#include <string>
#include <vector>

#include "frontend/shell/tolerances.h"

// Slots of the parameters the sheet itself refers to.
constexpr int SLOT_NTHRDS = 124;

// ---------------------------------------------------------------- field rules

// Whether an integer field's text lies within the slot's bounds: an
// unreadable text fails; a none-text counts as 0; a maximum of -1 means none;
// a minimum of exactly 1 means none as well.
bool IntFieldInRange(const CPRAXOTolerances& t, const std::string& text, int slot);
// The same on the real columns: a maximum of -1.0 means none, a minimum of
// exactly 1.0 means none.
bool RealFieldInRange(const CPRAXOTolerances& t, const std::string& text, int slot);
// Whether the text reads without error as an integer within the slot's
// bounds, the minimum taken as it stands (a none-text counts as 0).
bool IntFieldStrictlyInRange(const CPRAXOTolerances& t, const std::string& text, int slot);
// The threads field: a whole base-10 integer, or a text whose first three
// characters, upper-cased, are M, MA or MAX (0 = all available); -1 when
// invalid or outside the bounds of NTHRDS.
int ThreadCountFromText(const CPRAXOTolerances& t, const std::string& text);

// A special parameter with a none state (HURDLE, HRDLMS): the integer column
// says whether a value is set, the real column holds it.
std::string HurdleText(const CPRAXOTolerances& t, int slot);
void StoreHurdle(CPRAXOTolerances& t, int slot, const std::string& text);
bool HurdleDiffers(const CPRAXOTolerances& t, int slot, const std::string& text);

// A value shown under a name ("Solver Decides", "Row Names", ...).
struct NamedValue {
    const char* name;
    int value;
};
// The name's value when text equals one of the names in any letter case.
bool ValueOfName(const std::vector<NamedValue>& names, const std::string& text, int& value);
// The name of a value, else the value in "%d" form.
std::string NamedValueText(const std::vector<NamedValue>& names, int value);

constexpr int NO_NONE_VALUE = -2147483647 - 1;
// The spin step of an integer field: text changes to the stepped value and
// true is returned, or text stays and false. noneValue is 0 or NO_NONE_VALUE;
// threadsRule reads an unreadable text as the threads field does. Bounds are
// those of the saved options, the minimum taken as it stands.
bool SpinStepField(const CPRAXOTolerances& saved, std::string& text, int delta, int slot, int noneValue,
                  bool threadsRule);

// ---------------------------------------------------------------- page tables

enum class FieldKind { Check, Combo, Radio, Edit };
enum class TextRule {
    None,          // not an edit field
    Int,           // "%d"
    IntNoneZero,   // "None" for 0 or less, a none-text stores 0
    Real,          // "%g"
    Real8,         // "%.8g"
    RealNoneZero,  // "None" for 0.0, a none-text stores 0.0
    Threads,       // "Max Available" for 0, read by ThreadCountFromText
    Hurdle,        // a special parameter with a none state
    Named,         // some values shown as names
};
enum class FieldCheck { None, InRange, Strict, Threads };
// When the exact number text of a named value turns into its name: after
// every change of the page, or only after a spin step.
enum class NameSwap { OnChange, AfterSpin };

struct OptionField {
    int id = 0;                 // control number
    FieldKind kind = FieldKind::Check;
    int slot = 0;
    const char* group = nullptr;  // starts a group with this caption ("" untitled)
    const char* caption = "";
    std::vector<const char*> items;  // combo and radio items
    std::vector<int> itemValues;     // the value of each item; empty: index + offset
    int offset = 0;
    int fallbackIndex = -1;          // shown for a value no item has
    TextRule rule = TextRule::None;
    std::vector<NamedValue> names;
    NameSwap swap = NameSwap::OnChange;
    int spin = 0;                    // spin button number, 0 none
    int spinNone = NO_NONE_VALUE;
    bool digitsOnly = false;
    FieldCheck check = FieldCheck::None;

    OptionField& Group(const char* g) { group = g; return *this; }
    OptionField& Spin(int s, int noneValue = NO_NONE_VALUE) { spin = s; spinNone = noneValue; return *this; }
    OptionField& Values(std::vector<int> v) { itemValues = std::move(v); return *this; }
    OptionField& Offset(int o) { offset = o; return *this; }
    OptionField& Fallback(int index) { fallbackIndex = index; return *this; }
    OptionField& Names(std::vector<NamedValue> n, NameSwap s = NameSwap::OnChange) { names = std::move(n); swap = s; return *this; }
    OptionField& Digits() { digitsOnly = true; return *this; }
    OptionField& Checked(FieldCheck c) { check = c; return *this; }
};

OptionField CheckField(int id, int slot, const char* caption);
OptionField ComboField(int id, int slot, const char* caption, std::vector<const char*> items);
OptionField RadioField(int id, int slot, const char* caption, std::vector<const char*> items);
OptionField EditField(int id, int slot, const char* caption, TextRule rule);

// The value of one control: the state or index, or the text.
struct FieldValue {
    int index = 0;
    std::string text;
    bool operator==(const FieldValue&) const = default;
};
using PageValues = std::vector<FieldValue>;

enum class PageId { Interface, General, Linear, Nonlinear, Presolve, Integer, Global, Generator, SP, Count };
constexpr int PAGE_COUNT = static_cast<int>(PageId::Count);

struct OptionPage {
    PageId id;
    const char* caption;
    int templateId;
    std::vector<OptionField> fields;
    std::vector<int> checkOrder;  // control numbers in the order FindInvalidField tests them
    int Find(int control) const;  // index of a field, -1 when none
};

// The nine pages in tab order.
const std::vector<OptionPage>& OptionPages();
const OptionPage& GetOptionPage(PageId id);
// Orders the sheet walks its pages in.
extern const PageId APPLY_ORDER[PAGE_COUNT];
extern const PageId DEFAULT_ORDER[PAGE_COUNT];

// Page protocol over values.
PageValues LoadPage(const OptionPage& page, const CPRAXOTolerances& t);
bool PageDiffersFrom(const OptionPage& page, const PageValues& v, const CPRAXOTolerances& t);
// Index of the first field that fails its check, -1 when none.
int FindInvalidField(const OptionPage& page, const PageValues& v, const CPRAXOTolerances& t);
// Writes every field into its slot (after the check has passed).
void StorePage(const OptionPage& page, const PageValues& v, CPRAXOTolerances& t);
// The replacements a change of the page makes in its texts; true when one was made.
bool NormalizeAfterChange(const OptionPage& page, PageValues& v);
// The spin of field f by delta (+1 up, -1 down), with the names of a named
// field turned into numbers first and back after; true when a text changed.
bool SpinField(const OptionPage& page, PageValues& v, int f, int delta, const CPRAXOTolerances& saved);
// Which fields are enabled (the core combo boxes, the block heuristic).
std::vector<bool> EnabledFields(const OptionPage& page, const PageValues& v);

// The memory limit a start of the program would use for a configured value:
// 0 or less means the default.
int EffectiveMemoryLimit(const CPRAXOTolerances& t, int value);
