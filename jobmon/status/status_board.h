// What the port publishes about its device: the port's copy of the status
// variables (status_variables.h), the PJL reply parser that fills them from
// the back channel (reply_parser.h) and the reader's unfinished text, the
// queue of the device's job records, and the answers of the service-tag
// and display-language queries.
//
// Locks: the table, the parser, `replyCarry`, `jobInfoQueue` and the
// flags of the port status (`deviceBusy`, `idlePaperOut`,
// `portStatusSeverity`) are read and changed under the per-port critical
// section. The query answers (`serviceTag*`, `displayLanguage*`) are
// asked and read with the port lock held, and the reply parser that sets
// them runs with it.
#pragma once

#include "compat/win_types.h"
#include "jobmon/heap.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {

struct StatusBoard {
  HeapObject<StatusVariableTable> table;
  HeapObject<ReplyParserState> parser;
  HeapText replyCarry;  // the end of the last read that did not finish its reply
  JobInfoRecord* jobInfoQueue = nullptr;  // the device's job records waiting for their turn
  BOOL deviceBusy = FALSE;        // the last status code is one of the busy ones
  BOOL idlePaperOut = FALSE;      // the current tray is empty while no job is listed
  DWORD portStatusSeverity = 0;   // severity of the last port status set
  // "@PJL INFO SERVICETAG" and "@PJL DINQUIRE LANG": 1 while asked, then
  // the answer.
  LONG serviceTagStatus = 0;
  BYTE serviceTag[8] = {};
  LONG displayLanguageStatus = 0;
  DWORD displayLanguage = 0;  // 0 none, 1 to 19
};

}  // namespace jobmon
