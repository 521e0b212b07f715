#pragma once
// French spacing for the editor's own texts: a no-break space (U+00A0) before ; : ! ? and inside
// « », so that a line never breaks between a word and its punctuation.

#include <string>
#include <string_view>

namespace agenda {

// `text` with its blanks before ; : ! ? and inside « » made no-break. The reminder's own window
// texts quoted in it are left exactly as the reminder shows them.
std::string french_spacing(std::string_view text);

}  // namespace agenda
