#pragma once
// What the whole module shares: its own handle and the counts that decide whether it may unload.
#include <string>
// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
// clang-format on

namespace folidex::shellext::win {

extern HMODULE g_module;
extern LONG g_objectCount; // TContextMenu objects alive
extern LONG g_lockCount;   // IClassFactory::LockServer(TRUE) calls not yet undone

// The module's full path in the system's ANSI code page.
std::string modulePath();

} // namespace folidex::shellext::win
