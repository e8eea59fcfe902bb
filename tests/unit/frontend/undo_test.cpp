// The editor's own undo history over a plain string.
#include <gtest/gtest.h>

#include "frontend/views/undo_history.h"

namespace {
// Drives an UndoHistory against a plain string that plays the edit control. The helpers call the
// history before they change the string, because the text about to be removed can then still be
// read through GetRange. Typing also reports the new caret afterwards, which is what lets the next
// key join the same step. The tests then compare the string, the caret and the step list after
// Undo and Redo.
struct Text : EditTarget {
    std::string s;
    int caret = 0;
    // The range is half open, while substr and replace take a length: 2 to 5 of "hello" is "llo".
    std::string GetRange(int a, int b) override { return s.substr(a, b - a); }
    void ReplaceRange(int a, int b, const std::string& t) override { s.replace(a, b - a, t); }
    void SetCaret(int p) override { caret = p; }
    // What the control does after the history recorded an edit.
    void Type(UndoHistory& h, char c) {
        // A false result drops the key: the string and the caret stay as they were.
        if (h.RecordTyping(*this, caret, caret)) {
            s.insert(s.begin() + caret, c);
            h.AfterTyping(++caret);
        }
    }
    void Backspace(UndoHistory& h) {
        h.RecordBackspace(*this, caret, caret);
        // The caret moves first, so from caret 5 the character at index 4 goes. At caret 0 the
        // position would be out of range and erase would throw, so callers start further in.
        s.erase(--caret, 1);
    }
    void Delete(UndoHistory& h) {
        h.RecordDelete(*this, caret, caret);
        s.erase(caret, 1);
    }
};
}  // namespace

TEST(UndoHistory, TypedRunIsOneStepAndRedoPutsItBack) {
    Text t;
    t.s = "ab";
    t.caret = 2;
    UndoHistory h;
    for (char c : std::string("xyz")) t.Type(h, c);
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_TRUE(h.Undo(t));
    EXPECT_EQ(t.s, "ab");
    EXPECT_TRUE(h.CanRedo());
    EXPECT_TRUE(h.Redo(t));
    EXPECT_EQ(t.s, "abxyz");
    EXPECT_EQ(t.caret, 5);
}

TEST(UndoHistory, FiveStepsAtMostAndANewEditEmptiesRedo) {
    Text t;
    t.s = std::string(20, '.');
    UndoHistory h;
    for (int i = 0; i < 6; ++i) {
        // Edit i - 1 ended at caret 3 * i - 2, for example 1 before the edit at 3, so no edit
        // continues the one before and six separate steps arise.
        t.caret = i * 3;  // each edit at a new place
        t.Type(h, 'a' + i);
    }
    int undone = 0;
    while (h.Undo(t)) ++undone;
    EXPECT_EQ(undone, 5);
    // Five of the six steps can be undone. The oldest, the "a" typed at position 0, has dropped
    // out of the history and stays in the text.
    EXPECT_EQ(t.s, "a" + std::string(20, '.'));
    t.caret = 0;
    t.Type(h, 'q');
    EXPECT_FALSE(h.CanRedo());
}

TEST(UndoHistory, BackspacesAndDeletesJoinInTextOrder) {
    Text t;
    t.s = "hello world";
    t.caret = 5;
    UndoHistory h;
    for (int i = 0; i < 3; ++i) t.Backspace(h);
    EXPECT_EQ(t.s, "he world");
    ASSERT_EQ(h.undo.size(), 1u);
    // The keys removed "o", "l" and "l" in that order; each is put in front of the step's text,
    // which therefore reads as it stood in the string.
    EXPECT_EQ(h.undo.front().text, "llo");
    h.Undo(t);
    EXPECT_EQ(t.s, "hello world");
    t.caret = 6;
    for (int i = 0; i < 3; ++i) t.Delete(h);
    EXPECT_EQ(t.s, "hello ld");
    // Deletes at a fixed caret take "w", "o" and "r", so here each character is added at the end.
    EXPECT_EQ(h.undo.front().text, "wor");
    h.Undo(t);
    EXPECT_EQ(t.s, "hello world");
}

TEST(UndoHistory, LargeSelectionIsNotRecorded) {
    Text t;
    t.s = std::string(1500, 'x');
    UndoHistory h;
    EXPECT_FALSE(h.RecordDelete(t, 0, 1000));
    // The limit lies between 999 characters, still recorded, and 1000, refused by delete, paste,
    // cut and typing alike.
    EXPECT_TRUE(h.RecordDelete(t, 0, 999));
    EXPECT_FALSE(h.RecordPaste(t, 100, 1100));
    EXPECT_FALSE(h.RecordCut(t, 0, 1000));
    EXPECT_FALSE(h.RecordTyping(t, 0, 1000));
}

TEST(UndoHistory, TypingOverASelectionPutsTheSelectionBack) {
    Text t;
    t.s = "one two";
    UndoHistory h;
    t.caret = 4;
    t.Type(h, 'x');  // a step ending at caret 5
    // "two" selected from the step's caret and replaced by a typed letter.
    ASSERT_TRUE(h.RecordTyping(t, 5, 8));
    t.s.replace(5, 3, "Z");
    h.AfterTyping(6);
    // One undo takes out the "Z" and restores "two", but leaves the "x": replacing a selection
    // starts a new step even at the caret where the last one ended.
    h.Undo(t);
    EXPECT_EQ(t.s, "one xtwo");
}
