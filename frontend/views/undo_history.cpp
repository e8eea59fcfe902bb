/*
 * Each step is a record of a range and the text to put back there, so one swap serves both undo
 * and redo. A Record call has to run before the control changes, since it reads the text about to
 * vanish; AfterTyping or AfterPaste then sets where the new text ends. The step in progress is the
 * front of undo, and a new step empties redo.
 */
#include "frontend/views/undo_history.h"

UndoRecord& UndoHistory::Push() {
    redo.clear();
    undo.emplace_front();
    while (static_cast<int>(undo.size()) > MOST_STEPS) undo.pop_back();
    return undo.front();
}

bool UndoHistory::Joins(int s, int e) const {
    if (undo.empty() || s != e) return false;
    const UndoRecord& h = undo.front();
    return s == h.start && h.end - h.start < LARGEST_SELECTION;
}

bool UndoHistory::RecordTyping(EditTarget& t, int s, int e) {
    if (e - s >= LARGEST_SELECTION) return false;
    // Typing two characters at 5: the first pushes [5, 5) and AfterTyping(6) makes it [5, 6); the
    // second comes at 6, the typingCaret, so no record is pushed and AfterTyping(7) widens the
    // same step.
    if (undo.empty() || s != undo.front().typingCaret || undo.front().end - undo.front().start >= LARGEST_SELECTION ||
        s != e) {
        UndoRecord& r = Push();
        r.text = t.GetRange(s, e);
        r.start = s;
        r.end = s;
    }
    return true;
}

void UndoHistory::AfterTyping(int caret) {
    if (undo.empty()) return;
    undo.front().typingCaret = caret;
    undo.front().end = caret;
}

bool UndoHistory::RecordBackspace(EditTarget& t, int s, int e) {
    if (e - s >= LARGEST_SELECTION) return false;
    if (!Joins(s, e)) {
        UndoRecord& r = Push();
        r.text = t.GetRange(s, e);
        r.start = r.end = s;
    }
    if (s == e && s > 0) {
        UndoRecord& h = undo.front();
        // Backspace meets the characters from right to left, so each goes in front of the text;
        // RecordDelete appends instead.
        h.text = t.GetRange(s - 1, s) + h.text;
        h.start = h.end = s - 1;
    }
    return true;
}

bool UndoHistory::RecordDelete(EditTarget& t, int s, int e) {
    if (e - s >= LARGEST_SELECTION) return false;
    if (!Joins(s, e)) {
        UndoRecord& r = Push();
        r.text = t.GetRange(s, e);
        r.start = r.end = s;
    }
    if (s == e) undo.front().text += t.GetRange(s, s + 1);
    return true;
}

bool UndoHistory::RecordPaste(EditTarget& t, int s, int e) {
    if (e - s >= LARGEST_SELECTION) return false;
    UndoRecord& r = Push();
    r.text = t.GetRange(s, e);
    r.start = r.end = s;
    return true;
}

void UndoHistory::AfterPaste(int caret) {
    if (!undo.empty()) undo.front().end = caret;
}

bool UndoHistory::RecordCut(EditTarget& t, int s, int e) {
    if (e - s >= LARGEST_SELECTION) return false;
    UndoRecord& r = Push();
    r.text = t.GetRange(s, e);
    r.start = r.end = s;
    return true;
}

bool UndoHistory::Swap(EditTarget& t, std::deque<UndoRecord>& from, std::deque<UndoRecord>& to) {
    if (from.empty()) return false;
    UndoRecord r = from.front();
    from.pop_front();
    const std::string saved = t.GetRange(r.start, r.end);
    t.ReplaceRange(r.start, r.end, r.text);
    // The record is turned into its own inverse: its range now covers the text just put in, and
    // its text is what stood there.
    r.end = r.start + static_cast<int>(r.text.size());
    t.SetCaret(r.end);
    r.text = saved;
    r.typingCaret = -1;
    to.push_front(r);
    return true;
}
