/*
 * Creates and resets the reply reader's state and frees its record queue.
 */
#include "jobmon/pjl/reply_parser.h"

namespace jobmon {

HeapObject<ReplyParserState> CreateReplyParserState() { return MakeHeapObject<ReplyParserState>(); }

// Everything but the reset count returns to its default.
void ResetReplyParser(ReplyParserState& state) { state = ReplyParserState{state.resets + 1}; }

void FreeJobInfoQueue(JobInfoRecord*& head) {
  while (head) {
    // Read before the record that holds it is freed.
    JobInfoRecord* next = head->next;
    HeapObjectDeleter<JobInfoRecord>()(head);
    head = next;
  }
}

}  // namespace jobmon
