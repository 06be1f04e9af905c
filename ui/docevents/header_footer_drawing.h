// The job-time header and footer on the application's printer DC under the
// Unidrv core: the texts of the record filled at job start, and at each
// page the record the render plug-in hands back (or one built from the
// spooler's job) drawn item by item between the render plug-in's brackets.
#pragma once

#include <cstdint>

#include "compat/windows.h"
#include "ui/docevents/header_footer_texts.h"
#include "ui/docevents/job_time_drawing.h"
#include "ui/docevents/unidrv_page_output.h"

namespace sheetui {

// The private escapes of the header and footer.
inline constexpr ULONG kEscGetHeaderFooter = 0x5006;     // no input -> HeaderFooterRecord
inline constexpr ULONG kEscHeaderFooterBracket = 0x5008; // int32 1 begin, 0 end -> int32 (ignored)
inline constexpr ULONG kEscQueryPageNumber = 0x500D;     // no input -> int32 page number
inline constexpr ULONG kEscQueryJobId = 0x5043;          // no input -> int32 job id

// The model's strings: the character set of a header/footer font that the
// desktop does not offer, and the page number's format (at most 11
// characters, one number argument).
inline constexpr UINT kHeaderFooterCharsetString = 21090;
inline constexpr UINT kHeaderFooterPageFormatString = 26101;

// FillHeaderFooterTexts and RunHeaderFooter (ui/docevents/job_time_drawing.h):
// FillHeaderFooterTexts fills the texts and the enabled field of the
// context's record from the "HF...ToPrint" settings (positions and page
// number stay); RunHeaderFooter draws the due items of the record the render
// plug-in gives back (or the fallback's): 1 when all were drawn or none is
// enabled, 0 when a booklet's page output could not be asked again, -1 when
// there was no record or the bracket was refused. The closing bracket is
// sent on every path.

// The font of the items: the desktop's font of face "HFFont" when it offers
// one, else that face with the model's character set and proof quality; in
// either case "HFFontSize" points at the DEVMODE's print quality, bold and
// italic from "HFFontBold" and "HFFontItalic".
void BuildHeaderFooterFont(HeaderFooterContext& context, LOGFONTW& font);

// The record when the render plug-in cannot give it: the context's own when
// its texts are enabled (with the page number asked again), else one made
// from the spooler's record of the job the render plug-in names. False when
// neither can be had.
bool BuildHeaderFooterFallback(HeaderFooterContext& context, HDC dc, HeaderFooterRecord& record);

}  // namespace sheetui
