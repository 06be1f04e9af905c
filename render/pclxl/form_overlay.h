// Form overlays: a form file of the model's form folder, sent once to the
// printer as the PCL XL stream "MACRO" and executed on every page; the page
// start that carries it; and the form file a form-making job writes.
//
// Form files are only ever read or written inside the form folder of the
// model (GetFormFolderPath): the folder setting (DDM 1829) counts only when
// it names that folder or one below it, and the file names (DDM 340 for
// the overlay, DDM 338 for a form being made) are base names. Absolute,
// UNC and ".." names are refused. Nothing here deletes a form file.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PclXlOutputChannel;
struct SpoolRecordHeader;

inline constexpr WORD kDdmFormFolder = 1829;
inline constexpr WORD kDdmOverlayFormName = 340;
inline constexpr WORD kDdmStoredFormName = 338;
// The string of the form files' extension in the channel's module.
inline constexpr UINT kFormExtensionString = 26103;

// The full path of a form file, as a new GlobalAlloc buffer of 261
// characters; null when refused or when it does not fit in 260 characters.
// A bare name is put into the form folder; a path is taken only when it
// lies inside the form folder (no "." or ".." parts). Then "." and the form
// extension (at most 3 characters) are appended.
WCHAR* MakeFormPath(const WCHAR* name, RenderPdev* pdev);

// The path of the form file that setting `nameId` names in the folder of
// DDM 1829 (the form folder when that is empty), completed by MakeFormPath;
// null when refused: a name that is not a base name, a folder outside the
// form folder, more than 138 characters before completion.
WCHAR* FormFilePath(RenderPdev* pdev, WORD nameId);

// The page start of the page control: with the form overlay on, the form
// file is downloaded with the first page of a job that is not a booklet;
// then the page start (none in a job that makes a form); then, on every
// page of such a job but a separator sheet, the overlay is executed
// (PushGS, ExecStream, PopGS). -1 before the job's output started, without
// a custom size, or when the overlay's path is refused; otherwise the OR
// of the steps' results (each step runs whatever the one before gave).
int DownloadFormMacro(RenderPdev* pdev, BYTE colourCode, int mediaSource, int mediaSize, const float customSize[2]);

// The replay of a stored page's page start (a record of 52 bytes, read
// from the spool): with `withOutput`, the page's paper and page values
// restored and the page start written with `colourCode` and `mediaSource`
// (-1: the recorded one); a booklet with the form overlay downloads and
// runs the form again on every sheet. -1 for a record of another length
// or one that cannot be read.
int ReplayPageStart(RenderPdev* pdev, PclXlOutputChannel* channel, const SpoolRecordHeader* header, bool withOutput,
                    BYTE colourCode, int mediaSource);

// For a job that makes a form: the form file's folder is made and the
// channel, in printer mode, switched to the form file (its write-failure
// message the form file's). 0 also when a folder failed and the user was
// told (the job then prints normally); -1 when the path is refused or the
// folder or the file cannot be had.
int PrepareFormStorePath(RenderPdev* pdev);

}  // namespace render
