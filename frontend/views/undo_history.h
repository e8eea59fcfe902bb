// The editor's own undo and redo: at most five steps, typed characters,
// backspaces and deletes at one caret joined into one step, and selections
// of 1000 characters or more never copied (such an edit ends the history).
#pragma once

#include <deque>
#include <string>

// What the history needs of the text control.
class EditTarget {
public:
    virtual ~EditTarget() = default;
    virtual std::string GetRange(int start, int end) = 0;
    // Replaces [start, end) by text as a change of the history's own.
    virtual void ReplaceRange(int start, int end, const std::string& text) = 0;
    virtual void SetCaret(int position) = 0;
};

struct UndoRecord {
    std::string text;     // what undoing (or redoing) this step puts back
    int start = 0;        // the range the step replaces
    int end = 0;
    int typingCaret = -1;  // a character typed exactly here joins the step
};

class UndoHistory {
public:
    static constexpr int MOST_STEPS = 5;
    static constexpr int LARGEST_SELECTION = 1000;  // this many or more: not recorded

    std::deque<UndoRecord> undo, redo;  // newest first

    // Each Record... returns false when the selection [s, e) is too large to
    // record: the edit then runs as a plain change, which ends the history.
    bool RecordTyping(EditTarget& t, int s, int e);
    void AfterTyping(int caret);
    bool RecordBackspace(EditTarget& t, int s, int e);
    bool RecordDelete(EditTarget& t, int s, int e);
    bool RecordPaste(EditTarget& t, int s, int e);
    void AfterPaste(int caret);
    bool RecordCut(EditTarget& t, int s, int e);
    bool Undo(EditTarget& t) { return Swap(t, undo, redo); }
    bool Redo(EditTarget& t) { return Swap(t, redo, undo); }
    bool CanUndo() const { return !undo.empty(); }
    bool CanRedo() const { return !redo.empty(); }
    // A change that did not come through the history.
    void Clear() {
        undo.clear();
        redo.clear();
    }

private:
    UndoRecord& Push();
    bool Joins(int s, int e) const;
    static bool Swap(EditTarget& t, std::deque<UndoRecord>& from, std::deque<UndoRecord>& to);
};
