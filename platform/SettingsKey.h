#pragma once
// The registry key, under HKEY_CURRENT_USER, that holds the program's settings and the value "Path",
// the program's folder, by which the file-manager extension finds the program. Written without a
// leading backslash, as the Windows registry functions take a key path.
//
// Only the standard library is used here, so the Windows cross build of the extension includes it too.
#include <string_view>

namespace folidex {

inline constexpr std::string_view kSettingsKey = "Software\\Orvanta\\Folidex";

} // namespace folidex
