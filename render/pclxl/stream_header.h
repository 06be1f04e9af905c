// The first line of every job stream (the PCL XL stream header, after the
// PJL job header) and the comments that let a device log or a captured
// stream be matched to its job and timed: the job identification after the
// session start, and a comment at every job and page event with the time
// since the document started. All text is narrow (ANSI code page) in the
// stream.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The PCL XL protocol version as major << 24 | minor << 16 | build << 8 |
// revision; the stream header clamps it to this range.
inline constexpr DWORD kPclXlProtocol20 = 0x02000000;
inline constexpr DWORD kPclXlProtocol21 = 0x02010000;

// The stream header line: ") HP-PCL XL;2;1;KPZQL2-<minor>.<build>.<revision>,"
// of the clamped protocol version, then "WINNT-<major>.<minor>," of the
// Windows version in lower-case hexadecimal (5.0 when it cannot be read),
// "ZQL2DRV-6.4.5.1" and a line feed; no terminator. 0, or -1 when a write
// failed.
int PclXlStreamHeader(RenderPdev* pdev);

// The three job identification comments: the time stamp, document and
// port; the device-data file with its data versions, the Windows version
// and the protocol version; the framework release and the processor build.
// Without the printer's .ddd file (or a backslash in its name) or the
// Windows version only the first is written. The OR of the comments'
// results.
int JobIdComment(RenderPdev* pdev);

// LogComment flags.
inline constexpr DWORD kLogStartTick = 1;  // records the start tick first
inline constexpr DWORD kLogElapsed = 2;    // "[<n>ms]" since the start tick
inline constexpr DWORD kLogJobStamp = 4;   // "[<local time>][<document>][<port>]"

// The event texts of the job and the page control.
inline constexpr WCHAR kLogStartPage[] = u"StartPage";
inline constexpr WCHAR kLogEndLogicalPage[] = u"EndPage of Logical";
inline constexpr WCHAR kLogEndPhysicalPage[] = u"EndPage of Physical";
inline constexpr WCHAR kLogSkipBackFace[] = u"skip backface of duplex";
inline constexpr WCHAR kLogEndJobWithoutEndPage[] = u"EndJob without EndPage";
inline constexpr WCHAR kLogEndJobWithLeftNup[] = u"EndJob with left Nup";
inline constexpr WCHAR kLogEndJob[] = u"EndJob";

// A Comment of the parts `flags` ask for and then `text`, all between two
// double quotes. With kLogStartTick the start tick is recorded first; a
// null text then writes nothing (0). The comment's result; -1 for a null
// PDEV. The document name is cut after 64 characters; text is cut to 260
// bytes.
int LogComment(RenderPdev* pdev, const WCHAR* text, DWORD flags);

}  // namespace render
