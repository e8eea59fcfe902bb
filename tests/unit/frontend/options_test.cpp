// The options sheet's field rules and page protocol, checked against a
// snapshot of the engine's own parameter table.
#include <gtest/gtest.h>

#include <vector>

#include "engine/kernel/config.h"
#include "engine/kernel/prxtype.h"
#include "frontend/shell/front_tables.h"
#include "frontend/shell/options/option_rules.h"

namespace {

// Slots used below (slot = parameter number - 1).
constexpr int ITRLIM = 8, MXMEMB = 11, ABSINT = 13, HEURIS = 14, HURDLE = 15, LENPAG = 20, LINLEN = 21,
              FILFMT = 29, CUTOFF = 50, MULTIS = 69, KBESTS = 103, LCORES = 104, REFRAQ = 110, SPMTHD = 114,
              SPMAXS = 116, PRECIS = 117, STARTP = 129, HRDLMS = 130;

// Gives each test a newly initialised engine block and the table t loaded from it. Tests that need
// other parameter values change a copy of t, so t remains the baseline to compare with.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The size of the block is known only from SIZEOFPRXTYPE at run time, so the storage is a
        // byte vector and st points into it. Resizing block after this would leave st dangling.
        block.resize(static_cast<size_t>(SIZEOFPRXTYPE()));
        st = reinterpret_cast<PRXTYPE*>(block.data());
        INIT(*st);
        t.LoadFromEngine(*st);
    }
    // The values of a page as loaded, with one text or index changed.
    PageValues Page(PageId id) { return LoadPage(GetOptionPage(id), t); }
    // Find returns a position in the page's field list, and PageValues uses the same positions.
    // The position goes straight into the index, so the control must belong to that page.
    FieldValue& At(PageId id, PageValues& v, int control) {
        return v[static_cast<size_t>(GetOptionPage(id).Find(control))];
    }
    // Turns the position from FindInvalidField into a control number, which is easier to read in
    // the case tables. A negative position means that no field failed and becomes 0.
    int Invalid(PageId id, const PageValues& v) {
        const OptionPage& p = GetOptionPage(id);
        const int k = FindInvalidField(p, v, t);
        return k < 0 ? 0 : p.fields[static_cast<size_t>(k)].id;
    }
    std::vector<char> block;
    PRXTYPE* st = nullptr;
    CPRAXOTolerances t;
};

TEST(ParseFields, TrailingBlankIsAnError) {
    // A blank before the number is skipped, but one after it is an error with value -1, just like
    // a stray letter. Empty text gives 0 with neither flag set, and a word such as "No" sets none
    // with value 0. Callers therefore have to look at the flags to tell these zeros apart.
    struct Case { const char* text; int value, none, error; } cases[] = {
        {" 4", 4, 0, 0}, {"4 ", -1, 0, 1}, {"4x", -1, 0, 1}, {"", 0, 0, 0}, {" n ", 0, 1, 0}, {"No", 0, 1, 0},
    };
    for (const Case& c : cases) {
        int none = 0, error = 0;
        EXPECT_EQ(ParseIntField(c.text, none, error), c.value) << c.text;
        EXPECT_EQ(none, c.none) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // The parser for reals has the same rule for a trailing blank, so "1.5 " fails although the
    // number itself is good.
    int none = 0, error = 0;
    ParseRealField("1.5 ", none, error);
    EXPECT_EQ(error, 1);
}

TEST_F(OptionsTest, IntFieldInRange) {
    // The bounds depend on the slot, so one text can pass in one place and fail in another: "-1"
    // is refused for ITRLIM and accepted for SPMAXS, which stops at -2. Upper bounds are included,
    // as 17 for PRECIS and 100 for HEURIS show. The largest 32-bit int must also pass for ITRLIM
    // without overflowing.
    struct Case { const char* text; int slot; bool ok; } cases[] = {
        {"0", PRECIS, true},        // a minimum of 1 means none
        {"-5", PRECIS, true},       {"18", PRECIS, false}, {"17", PRECIS, true},
        {"None", MXMEMB, true},     {"-1", ITRLIM, false}, // a minimum of 0 refuses -1
        {"None", LINLEN, false},    {"64", LINLEN, true},  {"801", LINLEN, false},
        {"101", HEURIS, false},     {"100", HEURIS, true}, {"12x", HEURIS, false},
        {"2147483647", ITRLIM, true}, {"-1", SPMAXS, true}, {"-2", SPMAXS, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IntFieldInRange(t, c.text, c.slot), c.ok) << c.text << " slot " << c.slot;
}

TEST_F(OptionsTest, RealFieldInRange) {
    // The limits themselves are accepted: 1e30 passes for STARTP and 2e30 does not. HURDLE takes
    // far larger values, up to at least 1e199. "None" depends on the slot too, being refused for
    // ABSINT and accepted for HRDLMS and CUTOFF.
    struct Case { const char* text; int slot; bool ok; } cases[] = {
        {"2e30", STARTP, false},  {"1e30", STARTP, true},  {"-1e30", STARTP, true}, {"-2e30", STARTP, false},
        {"-1e31", HRDLMS, false}, {"-1e30", HRDLMS, true}, {"None", HRDLMS, true},  {"-5", HURDLE, true},
        {"1e199", HURDLE, true},  {"None", ABSINT, false}, {"1e-32", ABSINT, true}, {"None", CUTOFF, true},
        {"abc", CUTOFF, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RealFieldInRange(t, c.text, c.slot), c.ok) << c.text << " slot " << c.slot;
}

TEST_F(OptionsTest, ThreadCountFromText) {
    // Here 0 means the maximum and -1 a refused text, so "-2" also comes back as -1. Short forms
    // down to "m" are accepted in either case, but "Many" parts from the word after "Ma" and
    // fails. Numbers follow the rule of the int parser, so " 4" is 4 and "4 " is refused.
    struct Case { const char* text; int want; } cases[] = {
        {"Max Available", 0}, {"max", 0}, {"m", 0}, {"Maximum", 0}, {"Many", -1}, {"", -1},
        {"4", 4},             {" 4", 4},  {"4 ", -1}, {"-2", -1},   {"none", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ThreadCountFromText(t, c.text), c.want) << '"' << c.text << '"';
}

TEST_F(OptionsTest, SpinSteps) {
    // The none column is the number that stands for "None". With 0 there, stepping "1" down in
    // LENPAG gives "None", and stepping up again gives "1". With NO_NONE_VALUE the step stops at
    // the lower bound instead, so "1" in PRECIS stays "1". Text that is no number, such as "12x",
    // is left as typed.
    struct Case { const char* text; int delta, slot, none; bool threads; const char* want; } cases[] = {
        {"1", -1, LENPAG, 0, false, "None"},   {"None", 1, LENPAG, 0, false, "1"},
        {"None", -1, LENPAG, 0, false, "None"}, {"None", 1, MXMEMB, 0, false, "1"},
        {"None", -1, MXMEMB, 0, false, "1"},    {"1", -1, PRECIS, NO_NONE_VALUE, false, "1"},
        {"None", 1, PRECIS, NO_NONE_VALUE, false, "1"}, {"100", 1, HEURIS, NO_NONE_VALUE, false, "100"},
        {"12x", 1, HEURIS, NO_NONE_VALUE, false, "12x"}, {"Max Available", 1, 124, 0, true, "1"},
        {"1", -1, 124, 0, true, "None"},        {"5", 1, ITRLIM, 0, false, "6"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The step rewrites text in place, so the loop works on a copy and keeps c.text for the
        // failure message.
        SpinStepField(t, text, c.delta, c.slot, c.none, c.threads);
        EXPECT_EQ(text, c.want) << c.text << " by " << c.delta << " slot " << c.slot;
    }
}

// A field of a page stepped by its spin button a number of times.
TEST_F(OptionsTest, NamedSpins) {
    // The text in want[i] is the one expected after step i of deltas, so both lists of a case need
    // the same length.
    struct Case { PageId page; int control; const char* start; std::vector<int> deltas; std::vector<const char*> want; };
    // Words stand for certain numbers, and the steps walk through those numbers. In control 1079
    // "Row Names" is -1, "Off" is 0 and "Specified" is 1, so two steps up from "Off" show
    // "Specified" and then "2". Going down stops at "Row Names", which is why the last step
    // changes nothing.
    const Case cases[] = {
        {PageId::Integer, 1079, "Off", {1, 1, -1, -1, -1, -1}, {"Specified", "2", "Specified", "Off", "Row Names", "Row Names"}},
        {PageId::Global, 1206, "Solver Decides", {-1, 1, 1, -1}, {"Solver Decides", "Off", "2", "Off"}},
        {PageId::Linear, 1081, "Solver Decides", {1, -1, -1}, {"1", "Solver Decides", "Solver Decides"}},
        {PageId::SP, 1246, "1", {-1, -1, -1, 1}, {"0", "None", "None", "0"}},
        {PageId::General, 1072, "Max Available", {1, -1, -1}, {"1", "Max Available", "Max Available"}},
        {PageId::Interface, 1081, "1", {-1, 1}, {"None", "1"}},
        {PageId::Integer, 1078, "1", {-1, 1}, {"1", "2"}},
    };
    for (const Case& c : cases) {
        const OptionPage& p = GetOptionPage(c.page);
        PageValues v = LoadPage(p, t);
        const int k = p.Find(c.control);
        v[static_cast<size_t>(k)].text = c.start;
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            // The expected texts hold after both calls, the step and the replacement of typed
            // forms by the page's own words. The next step starts from the replaced text, so the
            // words must be readable by SpinField again.
            SpinField(p, v, k, c.deltas[i], t);
            NormalizeAfterChange(p, v);
            EXPECT_EQ(v[static_cast<size_t>(k)].text, c.want[i]) << p.caption << " " << c.control << " step " << i;
        }
    }
}

// Loading a page and storing it untouched must be a full round trip: no difference reported, no
// field refused and no parameter altered. A default that its own field cannot show or read back
// would fail here.
TEST_F(OptionsTest, LoadedPagesAreUnchanged) {
    for (const OptionPage& p : OptionPages()) {
        PageValues v = LoadPage(p, t);
        EXPECT_FALSE(PageDiffersFrom(p, v, t)) << p.caption;
        EXPECT_EQ(FindInvalidField(p, v, t), -1) << p.caption;
        // The page is stored into a copy, so t still holds the engine's values for the comparison
        // and for the next page.
        CPRAXOTolerances copy = t;
        StorePage(p, v, copy);
        // The loop covers the slots of other pages as well, and both number arrays, so a write to
        // a wrong slot or to the wrong array is noticed.
        for (int s = 0; s < 139; ++s) {
            EXPECT_EQ(copy.currentInt[s], t.currentInt[s]) << p.caption << " slot " << s;
            EXPECT_EQ(copy.currentReal[s], t.currentReal[s]) << p.caption << " slot " << s;
        }
    }
}

// Counts how many fields edit each slot. Two fields on one slot would overwrite each other when
// the pages are stored, so the count may not pass 1.
TEST_F(OptionsTest, PagesEditEveryShownParameterOnce) {
    std::vector<int> seen(140, 0);
    for (const OptionPage& p : OptionPages())
        for (const OptionField& f : p.fields) ++seen[static_cast<size_t>(f.slot)];
    int shown = 0;
    for (int s = 0; s < 139; ++s) {
        EXPECT_LE(seen[static_cast<size_t>(s)], 1) << "slot " << s;
        shown += seen[static_cast<size_t>(s)];
    }
    // Of the 139 slots, the seven listed below have no field, which leaves 132. A parameter that
    // gains or loses its field has to change both this number and that list.
    EXPECT_EQ(shown, 132);
    for (int s : {120, 133, 134, 135, 136, 137, 138}) EXPECT_EQ(seen[static_cast<size_t>(s)], 0) << s;
}

// The real column matters where the parameter is a real. HURDLE uses both: with integer 0 it shows
// "None", and with integer 1 it shows the real, here "-5". A negative ITRLIM such as -3 also loads
// as "None".
TEST_F(OptionsTest, LoadTexts) {
    struct Case { PageId page; int control, slot, value; double real; const char* want; } cases[] = {
        {PageId::General, 1072, 124, 0, 0, "Max Available"},  {PageId::General, 1071, ITRLIM, -3, 0, "None"},
        {PageId::General, 1275, STARTP, 0, 1.2345678, "1.2345678"}, {PageId::Linear, 1081, REFRAQ, 0, 0, "Solver Decides"},
        {PageId::Integer, 1079, 126, -1, 0, "Row Names"},      {PageId::Integer, 1075, HURDLE, 0, 0, "None"},
        {PageId::Integer, 1075, HURDLE, 1, -5, "-5"},          {PageId::SP, 1246, SPMAXS, -1, 0, "None"},
        {PageId::Global, 1206, MULTIS, 1, 0, "Off"},           {PageId::Interface, 1172, CUTOFF, 0, 0.0, "None"},
        {PageId::Generator, 1082, MXMEMB, 32, 0, "32"},
    };
    for (const Case& c : cases) {
        CPRAXOTolerances s = t;
        // Both arrays are set for the slot, so no default value left in one of them can affect the
        // text.
        s.currentInt[c.slot] = c.value;
        s.currentReal[c.slot] = c.real;
        PageValues v = LoadPage(GetOptionPage(c.page), s);
        EXPECT_EQ(At(c.page, v, c.control).text, c.want) << c.control;
    }
    CPRAXOTolerances s = t;
    // For this list the position is not a fixed distance from the stored value: 2 loads as
    // position 2, while position 1 is stored as 0 in StoredValues.
    s.currentInt[FILFMT] = 2;
    PageValues v = LoadPage(GetOptionPage(PageId::Interface), s);
    EXPECT_EQ(At(PageId::Interface, v, 1001).index, 2);  // "ktx (KORVA)"
    EXPECT_FALSE(PageDiffersFrom(GetOptionPage(PageId::Interface), v, s));
    // Compares the item's text and not its position, so the check holds wherever "4" stands in the
    // list.
    s.currentInt[SPMTHD] = 4;
    v = LoadPage(GetOptionPage(PageId::SP), s);
    EXPECT_STREQ(GetOptionPage(PageId::SP).fields[static_cast<size_t>(GetOptionPage(PageId::SP).Find(1249))]
                     .items[static_cast<size_t>(At(PageId::SP, v, 1249).index)], "4");
}

TEST_F(OptionsTest, ShowAsZeroNone) {
    PageValues v = Page(PageId::Interface);
    At(PageId::Interface, v, 1172).text = "None";
    CPRAXOTolerances s = t;
    // "None" in this field means exactly 0.0, so the two compare as equal. Even 1e-9 counts as a
    // difference, because no tolerance is applied, and storing the page puts 0.0 back over it.
    s.currentReal[CUTOFF] = 0.0;
    EXPECT_FALSE(PageDiffersFrom(GetOptionPage(PageId::Interface), v, s));
    s.currentReal[CUTOFF] = 1e-9;
    EXPECT_TRUE(PageDiffersFrom(GetOptionPage(PageId::Interface), v, s));
    StorePage(GetOptionPage(PageId::Interface), v, s);
    EXPECT_EQ(s.currentReal[CUTOFF], 0.0);
}

TEST_F(OptionsTest, InvalidFieldsInCheckOrder) {
    // The last column is the control expected to fail, or 0 for a valid page. Words are accepted
    // in mixed case, as "soLVer decides" shows. Some limits sit close to zero: in control 1069 of
    // the Linear page "0" is refused but "1e-16" passes.
    struct Case { PageId page; int control; const char* text; int want; } cases[] = {
        {PageId::Interface, 1086, "None", 1086},   {PageId::Interface, 1173, "0", 0},
        {PageId::General, 1072, "Many", 1072},     {PageId::General, 1072, "", 1072},
        {PageId::General, 1275, "2e30", 1275},     {PageId::Nonlinear, 1074, "1.5", 1074},
        {PageId::Nonlinear, 1074, "1.0", 0},       {PageId::Nonlinear, 1084, "1", 1084},
        {PageId::Presolve, 1186, "101", 1186},     {PageId::Presolve, 1175, "-0.5", 1175},
        {PageId::Global, 1278, "-1e31", 1278},     {PageId::Global, 1206, "soLVer decides", 0},
        {PageId::Global, 1208, "2", 1208},         {PageId::Generator, 1082, "None", 0},
        {PageId::Generator, 1202, "-1", 1202},     {PageId::Linear, 1069, "0", 1069},
        {PageId::Linear, 1069, "1e-16", 0},        {PageId::Linear, 1081, "solver decides", 0},
        {PageId::Integer, 1086, "None", 1086},     {PageId::Integer, 1075, "-5", 0},
        {PageId::Integer, 1080, "1.5", 1080},      {PageId::SP, 1246, "none", 0},
        {PageId::SP, 1241, "0", 0},                {PageId::SP, 1244, "-7", 0},
        // The K-best number and the blocks are checked too.
        {PageId::Integer, 1078, "0", 1078},        {PageId::Integer, 1078, "x", 1078},
        {PageId::Integer, 1079, "-2", 1079},       {PageId::Integer, 1079, "bad", 1079},
        {PageId::Integer, 1079, "row names", 0},   {PageId::Integer, 1078, "3", 0},
    };
    for (const Case& c : cases) {
        // Every case starts from a freshly loaded page, which is valid as LoadedPagesAreUnchanged
        // shows, so a failure can come only from the one changed field.
        PageValues v = Page(c.page);
        At(c.page, v, c.control).text = c.text;
        EXPECT_EQ(Invalid(c.page, v), c.want) << c.control << " \"" << c.text << '"';
    }
    // The first failing field in the page's order.
    PageValues v = Page(PageId::Interface);
    // Both fields are bad, and 1172 is spoiled first. The answer is still 1081, since the search
    // follows the page's order and not the order of the edits.
    At(PageId::Interface, v, 1172).text = "x";
    At(PageId::Interface, v, 1081).text = "-4";
    EXPECT_EQ(Invalid(PageId::Interface, v), 1081);
}

TEST_F(OptionsTest, StoredValues) {
    // An index of -1 means that the case sets the text, and other values choose a list item. The
    // stored number follows the item and not its position: index 2 of control 1165 stores 3, index
    // 1 of 1216 stores 4, and index 0 of 1171 stores -1.
    struct Case { PageId page; int control; const char* text; int index; int slot; int wantInt; double wantReal; } cases[] = {
        {PageId::General, 1072, "max", -1, 124, 0, 0},        {PageId::General, 1071, "no", -1, ITRLIM, 0, 0},
        {PageId::General, 1171, "", 0, 125, -1, 0},           {PageId::General, 1226, "", 14, 94, 15, 0},
        {PageId::Linear, 1165, "", 2, LCORES, 3, 0},          {PageId::Linear, 1165, "", 0, LCORES, 1, 0},
        {PageId::Linear, 1081, "solver decides", -1, REFRAQ, 0, 0},
        {PageId::SP, 1246, "NONE", -1, SPMAXS, -1, 0},        {PageId::SP, 1249, "", 2, SPMTHD, 2, 0},
        {PageId::Integer, 1079, "specified", -1, 126, 1, 0},  {PageId::Integer, 1274, "", 1, 127, 2, 0},
        {PageId::Global, 1206, "Off", -1, MULTIS, 1, 0},      {PageId::Nonlinear, 1216, "", 1, 87, 4, 0},
        {PageId::Interface, 1001, "", 1, FILFMT, 0, 0},       {PageId::Generator, 1082, "None", -1, MXMEMB, 0, 0},
        {PageId::Integer, 1075, "-5", -1, HURDLE, 1, -5},     {PageId::Integer, 1075, "none", -1, HURDLE, 0, 0},
    };
    for (const Case& c : cases) {
        PageValues v = Page(c.page);
        FieldValue& f = At(c.page, v, c.control);
        if (c.index >= 0)
            f.index = c.index;
        else
            f.text = c.text;
        CPRAXOTolerances s = t;
        StorePage(GetOptionPage(c.page), v, s);
        EXPECT_EQ(s.currentInt[c.slot], c.wantInt) << c.control;
        // Checked for integer parameters too, where the real has to stay 0. For HURDLE the pair
        // belongs together: "-5" stores integer 1 with real -5, and "none" clears both.
        EXPECT_EQ(s.currentReal[c.slot], c.wantReal) << c.control;
    }
}

TEST_F(OptionsTest, ChangeReplacementsAndEnabling) {
    const OptionPage& g = GetOptionPage(PageId::General);
    PageValues v = LoadPage(g, t);
    // The typed word is replaced by the page's own term without regard to case, and the true
    // result reports that a text was changed.
    At(PageId::General, v, 1072).text = "nOnE";
    EXPECT_TRUE(NormalizeAfterChange(g, v));
    EXPECT_EQ(At(PageId::General, v, 1072).text, "Max Available");

    const OptionPage& ip = GetOptionPage(PageId::Integer);
    v = LoadPage(ip, t);
    const int heuristic = ip.Find(1274);
    // The heuristic field depends on the number in 1079: at 2 it is enabled, at 1 it is not. The 1
    // is replaced by "Specified" before the second check, so the enabling has to understand the
    // word as well as the digit.
    At(PageId::Integer, v, 1079).text = "2";
    EXPECT_TRUE(EnabledFields(ip, v)[static_cast<size_t>(heuristic)]);
    At(PageId::Integer, v, 1079).text = "1";
    NormalizeAfterChange(ip, v);
    EXPECT_EQ(At(PageId::Integer, v, 1079).text, "Specified");
    EXPECT_FALSE(EnabledFields(ip, v)[static_cast<size_t>(heuristic)]);

    // Typing 0 into the refactor field stays 0 until a spin step.
    const OptionPage& lp = GetOptionPage(PageId::Linear);
    v = LoadPage(lp, t);
    At(PageId::Linear, v, 1081).text = "0";
    // False means that no text was replaced, so the 0 remains visible while typing. Stepping "1"
    // down in this field does give "Solver Decides", as NamedSpins shows.
    EXPECT_FALSE(NormalizeAfterChange(lp, v));
    At(PageId::Linear, v, 1165).index = 2;  // "3"
    // With "3" chosen the fields 1166 and 1168 are enabled and 1169 is not, so the choice in the
    // list decides how far down the fields can be used.
    std::vector<bool> on = EnabledFields(lp, v);
    EXPECT_TRUE(on[static_cast<size_t>(lp.Find(1166))]);
    EXPECT_TRUE(on[static_cast<size_t>(lp.Find(1168))]);
    EXPECT_FALSE(on[static_cast<size_t>(lp.Find(1169))]);

    const OptionPage& sp = GetOptionPage(PageId::SP);
    v = LoadPage(sp, t);
    At(PageId::SP, v, 1246).text = "-1";
    NormalizeAfterChange(sp, v);
    EXPECT_EQ(At(PageId::SP, v, 1246).text, "None");
}

TEST_F(OptionsTest, HurdleCompare) {
    // The integer of the slot says whether a hurdle is set and the real holds its value. While the
    // integer is 0, "None" agrees and "3" differs; with integer 1 and real 3 it is the other way
    // round.
    CPRAXOTolerances s = t;
    EXPECT_FALSE(HurdleDiffers(s, HURDLE, "None"));
    EXPECT_TRUE(HurdleDiffers(s, HURDLE, "3"));
    s.currentInt[HURDLE] = 1;
    s.currentReal[HURDLE] = 3;
    EXPECT_TRUE(HurdleDiffers(s, HURDLE, "none"));
    EXPECT_FALSE(HurdleDiffers(s, HURDLE, "3"));
}

TEST_F(OptionsTest, EffectiveMemoryLimit) {
    // With the second argument 0 the result is 32 for the freshly loaded table, and a nonzero 64
    // is returned as it is.
    EXPECT_EQ(EffectiveMemoryLimit(t, 0), 32);
    EXPECT_EQ(EffectiveMemoryLimit(t, 64), 64);
}

}  // namespace
