// kphost print --special-pages: the job's special pages, handed to the
// render plug-in as the user-interface plug-in hands it a job's settings:
// the value of "SpecialPagesSummary" as a feature/option pair of the job
// data (its bytes as the hexadecimal text the model keeps a value of bytes
// in), sent with the private escapes KQDl and KQDj. With
// "pfsst_QPIF_SpecialPages" ON the plug-in writes them as the XML job
// ticket in front of the PJL job header.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "compat/windows.h"

namespace kphost {

// The word of --special-pages that names the host's own value.
inline constexpr char kSampleSpecialPagesWord[] = "sample";

// The host's value (8283 bytes, as the UI plug-in writes it): a printed
// front cover on white plain A4, and one blue sheet of tab stock of
// 200 x 280 mm inserted after page 1; the numbers are the sample model's
// "*Value:" numbers of those options.
std::vector<BYTE> SampleSpecialPagesValue();

// The value --special-pages names: the host's for "sample", else the bytes
// of the file (at most the 8283 bytes the setting holds). False, with the
// reason in `error`, when the file cannot be read or is longer.
bool LoadSpecialPagesValue(const std::string& given, std::vector<BYTE>& value, std::string& error);

// The pair of the job data: "SpecialPagesSummary" and the value's
// hexadecimal text.
std::pair<std::string, std::string> SpecialPagesPair(const std::vector<BYTE>& value);

}  // namespace kphost
