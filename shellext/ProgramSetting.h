#pragma once
// Where the program lives, as the first-run setup records it: the value "Path" under
// HKEY_CURRENT_USER "Software\Orvanta\Folidex", a folder ending in the separator.
#include <string>

namespace folidex::shellext {

// The folder, or an empty string when the key or the value is missing or not a string.
std::string readProgramFolderSetting();

} // namespace folidex::shellext
