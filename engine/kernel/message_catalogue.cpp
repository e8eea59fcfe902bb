// The message table generated from engine/kernel/data/messages.txt.
#include "engine/kernel/message_catalogue.h"

namespace {
#include "engine/kernel/messages.inc"
}  // namespace

// Serves the generated message tables: a code leads to its entry, and the first-index and count
// fields found there lead on through the accessors to lines, conditions, tests and items.
const MessageEntry* message_entries(int32_t& count) {
    count = MESSAGE_ENTRY_COUNT;
    return MESSAGE_ENTRIES;
}

int32_t message_catalogue_size() { return MESSAGE_CATALOGUE_SIZE; }

const MessageEntry* find_message(int32_t code) {
    // Entries are in ascending code order (0..386), then -1 and -2.
    int lo = 0;
    int hi = MESSAGE_CATALOGUE_SIZE - 1;
    // Negative codes lie behind the sorted part, where the binary search would miss them, so the
    // tail is scanned.
    if (code < 0) {
        for (int i = MESSAGE_CATALOGUE_SIZE; i < MESSAGE_ENTRY_COUNT; ++i)
            if (MESSAGE_ENTRIES[i].code == code) return &MESSAGE_ENTRIES[i];
        return nullptr;
    }
    // Codes may have gaps, so an entry's position need not equal its code.
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (MESSAGE_ENTRIES[mid].code == code) return &MESSAGE_ENTRIES[mid];
        if (MESSAGE_ENTRIES[mid].code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

const MessageLine& message_line(int32_t index) { return MESSAGE_LINES[index]; }
const MessageItem& message_item(int32_t index) { return MESSAGE_ITEMS[index]; }
const MessageCondition& message_condition(int32_t index) { return MESSAGE_CONDITIONS[index]; }
const MessageTest& message_test(int32_t index) { return MESSAGE_TESTS[index]; }
