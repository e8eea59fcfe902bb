// The stored HELP paragraphs: counts, shapes and sharing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/commands/help_text.h"

namespace {

// Cuts the path of this source file at the test directory and keeps the slash before it, so
// callers can append "tools/..." directly.
std::string repo_root() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("tests/unit/commands/"));
}

std::vector<HelpItem> paragraph(int n) {
    // A paragraph runs from its own start up to the start of the next one. Equal starts give an
    // empty paragraph, and the start table needs one entry past the last paragraph.
    return {HELP_ITEMS + HELP_PARAGRAPH_START[n], HELP_ITEMS + HELP_PARAGRAPH_START[n + 1]};
}

bool same_items(const std::vector<HelpItem>& a, const std::vector<HelpItem>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || std::strcmp(a[i].text, b[i].text) != 0) return false;
    return true;
}

// The last n items of a paragraph.
std::vector<HelpItem> last_items(int p, size_t n) {
    auto items = paragraph(p);
    // n must not exceed the paragraph's length, or the range would begin before its first item.
    return {items.end() - static_cast<long>(n), items.end()};
}

TEST(HelpCatalogue, ModelListsItsFunctionCatalogueOfTwoHundredFiftyEightEntries) {
    int entries = 0, headings = 0;
    for (const HelpItem& item : paragraph(1)) {
        // The comparisons add 0 or 1. A heading is a line with exactly four leading blanks and a
        // closing colon; the prefix test comes first, so back() and index 4 are only used on texts
        // of at least four characters.
        entries += item.kind == HELP_ENTRY;
        headings += item.kind == HELP_LINE && std::string(item.text).rfind("    ", 0) == 0 &&
                    std::string(item.text).back() == ':' && std::string(item.text)[4] != ' ';
    }
    EXPECT_EQ(entries, 258);
    EXPECT_EQ(headings, 16);
}

TEST(HelpCatalogue, NoStoredLineIsLongerThanEightyEightCharacters) {
    for (int i = 0; i < HELP_ITEM_COUNT; ++i) EXPECT_LE(std::strlen(HELP_ITEMS[i].text), 88u) << i;
}

TEST(HelpCatalogue, CommandsWithoutHelpHaveNoParagraph) {
    for (int n : {14, 29, 31, 38, 41, 42, 53, 54, 55, 56, 57, 60, 62, 65, 66, 68, 69})
        EXPECT_TRUE(paragraph(n).empty()) << n;
    // The total catches a paragraph that gains or loses its text without being in the list above.
    int with_help = 0;
    for (int n = 1; n <= HELP_LAST_PARAGRAPH; ++n) with_help += !paragraph(n).empty();
    EXPECT_EQ(with_help, 52);
}

TEST(HelpCatalogue, SharedParagraphsAndTails) {
    EXPECT_TRUE(same_items(paragraph(12), paragraph(13)));  // RVRT, REV
    EXPECT_TRUE(same_items(paragraph(34), paragraph(35)));  // MIN, MAX
    EXPECT_TRUE(same_items(last_items(17, 11), last_items(16, 11)));  // NONZ ends as SOLU
    // The shared tail begins with the empty item, and its text starts one item later, in the last
    // 10.
    EXPECT_EQ(last_items(17, 11)[0].kind, HELP_EMPTY);
    EXPECT_STREQ(last_items(17, 10)[0].text, " You may specify an optional text string and/or  VAR/ROW/ATTR");
    EXPECT_TRUE(same_items(last_items(10, 8), last_items(8, 8)));  // ALT ends as DEL
    EXPECT_EQ(last_items(10, 8)[0].kind, HELP_EMPTY);
    EXPECT_STREQ(last_items(10, 7)[0].text, " The form of LINERANGE is either:");
}

TEST(HelpCatalogue, EditAndIptolHaveNoHeaderLine) {
    EXPECT_STREQ(paragraph(15)[0].text, " Switches  PRAXO  to full  screen  edit  mode.   Cursor keys,");
    EXPECT_STREQ(paragraph(23)[0].text, " Form is:  IPTOL  F;   where  F  is a  nonnegative  fraction.");
    // WIDTH serves as the contrast: its paragraph does begin with a header line.
    EXPECT_STREQ(paragraph(37)[0].text, " WIDTH command");
}

TEST(HelpCatalogue, GeneratedFileIsUpToDate) {
    // Only the exit status counts, so the output is thrown away. The check needs python3 on the
    // path and fails without it too.
    std::string cmd = "python3 " + repo_root() + "tools/gen_help_texts.py --check > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_help_texts.py";
    cmd = "python3 " + repo_root() + "tools/gen_cipher_tables.py --check > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_cipher_tables.py";
}

}  // namespace
