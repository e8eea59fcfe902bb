/*
 * Checks the rules by which the file dialogs choose, add or replace a file name's extension, and
 * the prefix search in a list of range names. The extension rules work on filter strings made of
 * description and pattern pairs, where an entry is picked by its position from 0. No dialog is
 * opened: strings and indexes go in, and the tests compare the returned extension, name or index.
 */
#include <gtest/gtest.h>

#include "frontend/shell/file_dialog_logic.h"

namespace {
// The tests refer to these entries by position, 0 for *.px4 up to 5 for *.*, so a new entry
// belongs at the end unless the indexes are changed too.
const char kOpen[] =
    "Praxo Models (*.px4)|*.px4|Praxo Text Models (*.prx)|*.prx|Praxo Data (*.pxd)|*.pxd|"
    "Excel (*.xl*)|*.xl*|Long (*.abcd)|*.abcd|All Files (*.*)|*.*||";
}

// An empty result means there is no usable extension. Indexes 6 and -1 lie just outside the six
// entries and give the same empty result.
TEST(FileDialogLogic, EntryExtensionOnlyForOneShortPattern) {
    EXPECT_EQ(FilterEntryExtension(kOpen, 0), ".px4");
    EXPECT_EQ(FilterEntryExtension(kOpen, 2), ".pxd");
    EXPECT_EQ(FilterEntryExtension(kOpen, 3), "");  // wild card in the extension
    EXPECT_EQ(FilterEntryExtension(kOpen, 4), "");  // four characters
    EXPECT_EQ(FilterEntryExtension(kOpen, 5), "");  // all files
    EXPECT_EQ(FilterEntryExtension(kOpen, 6), "");
    EXPECT_EQ(FilterEntryExtension(kOpen, -1), "");
}

// A bare extension, a pattern and a whole filter are all accepted and reduced to the bare
// extension without its dot.
TEST(FileDialogLogic, DefaultExtensionOfANameTypedWithoutOne) {
    EXPECT_EQ(DefaultExtension("pxs"), "pxs");
    EXPECT_EQ(DefaultExtension("*.pxs"), "pxs");
    // The export dialogs pass their filter as the default extension.
    EXPECT_EQ(DefaultExtension("MPS Files (*.mps)|*.mps||"), "mps");
    EXPECT_EQ(DefaultExtension("MPI Files (*.mpi)|*.mpi||"), "mpi");
    EXPECT_EQ(DefaultExtension("All Files (*.*)|*.*||"), "");
    EXPECT_EQ(DefaultExtension("*.*"), "");
    EXPECT_EQ(DefaultExtension(""), "");
}

// The chosen type decides first, and the default extension steps in where that type has none. An
// empty default switches the whole rule off, even with *.prx chosen.
TEST(FileDialogLogic, ANameTypedWithoutExtensionTakesTheChosenTypes) {
    // Save As of a model: its filter is also its default-extension argument.
    const std::string save = "Praxo Models (*.px4)|*.px4|Praxo Text Models (*.prx)|*.prx|All Files (*.*)|*.*||";
    struct Case {
        const char* filter;
        int chosen;
        const char* default_extension;
        const char* extension;
    } cases[] = {
        {save.c_str(), 0, save.c_str(), "px4"},  // the kind's own, preselected
        {save.c_str(), 1, save.c_str(), "prx"},  // the other model format chosen
        {save.c_str(), 2, save.c_str(), "px4"},  // All Files: the default
        {save.c_str(), 1, "", ""},               // no default extension: as typed
        {"Praxo Script (*.pxs)|*.pxs||", 0, "*.pxs", "pxs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedNameExtension(c.filter, c.chosen, c.default_extension), c.extension)
            << c.chosen << " " << c.default_extension;
}

// Only a dot after the last slash counts as the start of an extension, so "dir.v2" is left alone.
// A quoted list of several names is not changed either.
TEST(FileDialogLogic, TypeChangeReplacesTheNamesExtension) {
    struct Case {
        int index;
        const char* name;
        bool changes;
        const char* result;
    } cases[] = {
        {0, "m.prx", true, "m.px4"},
        {0, "/home/u/dir.v2/m.prx", true, "/home/u/dir.v2/m.px4"},
        {1, "m.px4", true, "m.prx"},
        {0, "m", false, ""},                 // no extension: left alone
        {0, "/home/u/dir.v2/m", false, ""},  // a dot in the directory only
        {0, "\"a.prx\" \"b.prx\"", false, ""},
        {5, "m.prx", false, ""},             // all files
        {0, "m.px4", false, ""},             // already so
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(NameForFileType(kOpen, c.index, c.name, out), c.changes) << c.name;
        // The output name is compared only for a reported change; its content otherwise is not
        // part of the rule.
        if (c.changes) {
            EXPECT_EQ(out, c.result);
        }
    }
}

// The first match in list order wins: "MODEL" fits both "ModelText" and "model2" and gives 1. An
// empty prefix fits the first name, and no match gives -1.
TEST(FileDialogLogic, RangeNamePrefixIgnoresCase) {
    const std::vector<std::string> names = {"Data", "ModelText", "model2"};
    EXPECT_EQ(FindNameByPrefix(names, "MODEL"), 1);
    EXPECT_EQ(FindNameByPrefix(names, "model2"), 2);
    EXPECT_EQ(FindNameByPrefix(names, ""), 0);
    EXPECT_EQ(FindNameByPrefix(names, "x"), -1);
    EXPECT_STREQ(RangeNamesCaption(1), "Read Model from Excel Range...");
    EXPECT_STREQ(RangeNamesCaption(0), "Write Model to Excel Range...");
}
