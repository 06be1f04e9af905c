// The rows of the control factory's name tables for the margins dialog,
// the trimmer dialog and the trim-width controls of the folding and poster
// dialogs: each layout name with what makes its control.
//
//   margins         the four margin fields, the entry list and the entry's
//                   paper size (ui/paper/margin_fields.h, margins_entry.h)
//   trimmer         the trimming check box, the trim width and its range
//                   text (ui/paper/trim_width.h)
//   folding,        the trim width and the trimming size of the folding and
//   posterBooklet   the poster and booklet dialogs
#pragma once

#include <span>

#include "ui/controls/ctr_creator.h"

namespace sheetui {

std::span<const NamedControl> MarginsControlRows();
std::span<const NamedControl> TrimmerControlRows();
std::span<const NamedControl> FoldingTrimControlRows();
std::span<const NamedControl> PosterBookletTrimControlRows();

}  // namespace sheetui
