#pragma once
// Word-processor documents (.doc, .rtf) as text in the system's ANSI code page, CR LF line ends.
#include <string>

#include "core/Bytes.h"

namespace folidex {

// True for a path whose extension, in any letter case, is ".doc" or ".rtf".
bool isWordDocument(const std::string& path);

// The document's text. Throws Error naming the file when it cannot be converted.
Bytes ImportWordDocument(const std::string& path);

} // namespace folidex
