// State of the PJL reply reader, and the queue of job-information records
// it fills. The reader itself is not built yet: the state has no fields
// beyond its reset count.
#pragma once

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct ReplyParserState {
  DWORD resets = 0;
};

// One queued job-information record (the reader fills them).
struct JobInfoRecord {
  JobInfoRecord* next = nullptr;
};

HeapObject<ReplyParserState> CreateReplyParserState();
void ResetReplyParser(ReplyParserState& state);
// Frees a queue of records.
void FreeJobInfoQueue(JobInfoRecord*& head);

}  // namespace jobmon
