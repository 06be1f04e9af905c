// The document-properties INI file named by the "DocPropFileName" option.
#pragma once

#include <string>

namespace Kppf {

// The Windows path of the document-properties file that `text` (the option
// of "DocPropFileName", which comes with a DEVMODE) may name: the file of
// its base name (the text after its last "\" or "/") in the temporary
// folder (GetTempPathW), where the property pages create it; whatever
// folder the text names is not used. False, with `path` unchanged, for an
// empty base name, "." or "..", a base name holding ":" (a drive or a
// stream) or a control character, or a temporary folder that cannot be had.
bool ResolveDocPropFile(const std::u16string& text, std::u16string& path);

}  // namespace Kppf
