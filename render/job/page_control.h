// Logical and physical pages: their start and end, counting and placement.
//
// Only the end of a logical page that the PDEV's page end calls is here
// yet, and it only counts the page.
#pragma once

namespace render {

struct RenderPdev;

// Ends the open logical page: counts it (logicalPageCount, stopping at
// 0xFFFF) and clears the logical-page-open bit. Nothing is written yet.
// -1 for a null PDEV or when the job is not open or is aborted; else 0.
int EndLogicalPage(RenderPdev* pdev);

}  // namespace render
