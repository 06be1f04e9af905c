// The display texts of the device description as the controls show them.
// A display text may carry a variant for several controls: a plain text,
// then pairs of a control's layout name and its text, each part preceded by
// a carriage return (U+000D):
//
//   plain CR name1 CR text1 CR name2 CR text2 ...
//
// and "&" marks the access key of the character after it. Resource modules
// hold these texts; nothing here reads outside the text it is given.
#pragma once

#include <optional>
#include <string>

namespace sheetui {

// The text of the variant for the control `layoutName`, scanning the pairs
// in order:
//   1. the text of the first pair whose name (as UTF-8) is `layoutName`, up
//      to the next carriage return or the end of the text;
//   2. else the text of the last pair with an empty name, when that text is
//      not empty (the variant of every control no pair names);
//   3. else the plain text before the first carriage return (the whole text
//      when it has none).
// A name that no carriage return follows (a name without text) ends the
// scan and matches nothing; a carriage return that ends the text ends it
// too. A name whose carriage return ends the text has an empty text.
std::u16string SelectTitleVariant(const std::u16string& text, const std::string& layoutName);

// The access key of `text`: the character after its first "&" as UTF-8 (a
// surrogate pair as one character, a lone surrogate as U+FFFD); an empty
// text when the "&" ends the text; nullopt when the text holds no "&".
std::optional<std::string> AccessKeyOf(const std::u16string& text);

}  // namespace sheetui
