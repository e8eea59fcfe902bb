// Rules of the application commands and the command line.
#include <gtest/gtest.h>

#include "frontend/shell/app_logic.h"
#include "frontend/shell/host_logic.h"

// A switch takes its value from the same argument or, if nothing follows the letter, from the next
// one, unless that starts with "-". Therefore "-T" before "-Lx.log" has an empty name, and hasTake
// is needed to tell this from no "-T" at all. An explicit "-O" file is kept when a plain file name
// follows it.
TEST(CommandLine, SwitchValues) {
    struct Case {
        std::vector<std::string> args;
        std::string open, log, take;
        bool hasTake;
    } cases[] = {
        {{"-Tfile.pxs"}, "", "", "file.pxs", true},
        {{"-t  file.pxs"}, "", "", "file.pxs", true},   // blanks after the letter
        {{"-T", "file.pxs"}, "", "", "file.pxs", true},  // the next argument
        {{"-T"}, "", "", "", true},                      // no file: an empty name
        {{"-T", "-Lx.log"}, "", "x.log", "", true},
        {{"-Ta.pxs", "-Tb.pxs"}, "", "", "b.pxs", true},  // the later one holds
        {{"-Oab\"cd"}, "ab", "", "", false},              // a quote ends the value
        {{"model.prx"}, "model.prx", "", "", false},      // a plain file opens
        {{"-Ox.prx", "model.prx"}, "x.prx", "", "", false},
        {{"/Tfile"}, "/Tfile", "", "", false},            // only "-" starts a switch
    };
    for (const Case& c : cases) {
        const CommandLineValues v = ParseProgramArguments(c.args);
        EXPECT_EQ(v.open, c.open) << c.args[0];
        EXPECT_EQ(v.log, c.log) << c.args[0];
        EXPECT_EQ(v.take, c.take) << c.args[0];
        EXPECT_EQ(v.hasTake, c.hasTake) << c.args[0];
    }
    EXPECT_TRUE(ParseProgramArguments({"-Embedding"}).embedded);
}

// The limit holds for both ways of giving a value, attached and as the next argument: 300
// characters become 255.
TEST(CommandLine, ValueCutTo255) {
    const std::string longName(300, 'a');
    EXPECT_EQ(ParseProgramArguments({"-O" + longName}).open.size(), 255u);
    EXPECT_EQ(ParseProgramArguments({"-O", longName}).open.size(), 255u);
}

// The preselection is an index into FILE_NEW_ENTRIES counted from 0, so index 1 is the entry
// labelled "2.". Import formats go by the extension in any case, and 0 means the file is not an
// import format.
TEST(AppCommands, DefaultKindAndFileNewPreselection) {
    EXPECT_EQ(DefaultModelKindFor(0), KIND_MODEL_TEXT);
    EXPECT_EQ(DefaultModelKindFor(1), KIND_MODEL);
    EXPECT_EQ(DefaultModelKindFor(2), KIND_CLASSIC_MODEL);
    EXPECT_EQ(FileNewPreselection(2), 1);
    EXPECT_STREQ(FILE_NEW_ENTRIES[FileNewPreselection(2)].text, "2. Praxo Model (Text Only) (*.prx)");
    EXPECT_EQ(FileNewPreselection(1), 0);
    EXPECT_EQ(ImportFormatFromPath("/a/X.MPS"), 1);
    EXPECT_EQ(ImportFormatFromPath("m.Lp"), 3);
    EXPECT_EQ(ImportFormatFromPath("m.prx"), 0);
}

// Unknown numbers fall back to a general text or page instead of failing: 1099 and 42 stand for
// such numbers here. Toolbar entries of 0 are not buttons and are left out of the count.
TEST(AppCommands, UnknownErrorAndToolbar) {
    EXPECT_STREQ(FrontEndErrorText(1099), "An error has occurred.");
    EXPECT_STREQ(FrontEndErrorText(1006), "Could not open file: %s");
    int buttons = 0;
    for (int id : TOOLBAR_BUTTONS) buttons += id != 0;
    EXPECT_EQ(buttons, 21);
    EXPECT_EQ(HelpPageForContext(123137), "files.htm#open");
    EXPECT_EQ(HelpPageForContext(42), "index.htm");
    // Every options page and the export dialogs have a topic of their own.
    EXPECT_EQ(HelpPageForContext(DialogHelpContext(158)), "options.htm#interface");
    EXPECT_EQ(HelpPageForContext(DialogHelpContext(1544)), "options.htm#sp");
    EXPECT_EQ(HelpPageForContext(EXPORT_FILE_HELP_CONTEXT), "solver.htm#export");
}
