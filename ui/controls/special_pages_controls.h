// Feature controls of the special pages' dialogs.
//
//   CButton_SPSelectPaper  the select-paper buttons of the covers, inserts
//                          and exceptions dialogs: a summary button, built
//                          with the page it names and the summary box of
//                          the special page's paper whose text it mirrors;
//                          nothing of its own beyond that.
#pragma once

#include "ui/dialogs/button.h"

namespace sheetui {

class CButton_SPSelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;
};

}  // namespace sheetui
