// Folidex.dll: the in-process COM server of the Explorer context menu. The four standard exports,
// the module's class factory, and registration with the keys of Registration.h.
#include "ContextMenuHandler.h"
#include "Module.h"
#include "shellext/ContextMenu.h"
#include "shellext/Registration.h"

// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <shlobj.h>
// clang-format on
#include <stdexcept>
#include <string>

namespace folidex::shellext::win {

// DllMain sets this on process attach. modulePath() depends on it: with a null handle
// GetModuleFileNameA names the host program, not this library.
HMODULE g_module = nullptr;
LONG g_objectCount = 0;
LONG g_lockCount = 0;

std::string modulePath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        // A path that does not fit is cut off and the return value equals the buffer size, so n
        // must be smaller for the path to be complete. The buffer then grows from 260 to 520, 1040
        // and so on. Zero means failure and gives an empty path.
        const DWORD n = GetModuleFileNameA(g_module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

namespace {

// {08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}
constexpr CLSID kClassId = {0x08683E60, 0x6E1B, 0x11D4, {0x9F, 0x73, 0xF0, 0xB0, 0xD0, 0x2C, 0xD3, 0xA3}};

TContextMenuFactory g_factory; // created with the module, gone with it

class RegistrationFailure : public std::runtime_error {
public:
    RegistrationFailure() : std::runtime_error(std::string(kRegistryEntryError)) {}
};

// The top bit of GetVersion() is clear on the Windows NT family and set on Windows 95, 98 and Me.
bool ntFamily() {
    return (GetVersion() & 0x80000000u) == 0;
}

HKEY rootKey(RegistrationRoot root) {
    return root == RegistrationRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

std::wstring widen(const std::string& text) {
    // The length -1 makes both calls count the closing zero: "abc" gives n = 4, and the last
    // resize cuts the string back to 3. A failed conversion gives n = 0, a string of one zero, and
    // so an empty result.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

// The type library that the module carries as resource TYPELIB 1.
ITypeLib* loadOwnTypeLibrary() {
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it, so unregisterServer() can use this
    // too. The caller owns the returned pointer and must release it.
    if (FAILED(LoadTypeLibEx(widen(modulePath()).c_str(), REGKIND_NONE, &library)))
        return nullptr;
    return library;
}

void writeEntry(const RegistrationEntry& entry) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(rootKey(entry.root), entry.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw RegistrationFailure();
    // A null value name writes the key's default value. The size of a REG_SZ counts the closing
    // zero, hence the + 1.
    const LONG written =
        RegSetValueExA(key, entry.valueName.empty() ? nullptr : entry.valueName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(entry.data.c_str()), static_cast<DWORD>(entry.data.size() + 1));
    RegCloseKey(key);
    if (written != ERROR_SUCCESS)
        throw RegistrationFailure();
}

void registerServer() {
    ITypeLib* library = loadOwnTypeLibrary();
    if (library == nullptr)
        throw RegistrationFailure();
    std::wstring path = widen(modulePath());
    const HRESULT registered = RegisterTypeLib(library, path.data(), nullptr);
    // The library is released before the result is looked at, so the throw leaves nothing held.
    library->Release();
    if (FAILED(registered))
        throw RegistrationFailure();

    const std::string longPath = modulePath();
    std::string shortPath(MAX_PATH, '\0');
    const DWORD n = GetShortPathNameA(longPath.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    // A short path that does not fit makes the call return the size it needs, at least MAX_PATH;
    // that and a failure (0) both become an empty short path.
    shortPath.resize(n > 0 && n < MAX_PATH ? n : 0);
    for (const RegistrationEntry& entry : registrationEntries(inprocServerPath(longPath, shortPath), ntFamily()))
        writeEntry(entry);
}

void unregisterServer() {
    if (ITypeLib* library = loadOwnTypeLibrary()) {
        TLIBATTR* attributes = nullptr;
        // The attributes identify the registered library by GUID, version, language and system.
        // They belong to the library and go back to it before Release().
        if (SUCCEEDED(library->GetLibAttr(&attributes))) {
            UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                              attributes->syskind);
            library->ReleaseTLibAttr(attributes);
        }
        library->Release();
    }
    // Deletions that fail (the key already gone) are ignored.
    for (const UnregistrationStep& step : unregistrationSteps(ntFamily())) {
        if (step.deleteValue) {
            HKEY key = nullptr;
            if (RegOpenKeyExA(rootKey(step.root), step.key.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueA(key, step.valueName.c_str());
                RegCloseKey(key);
            }
        } else {
            // On the NT family RegDeleteKeyA refuses a key that still has subkeys, so the steps
            // must list subkeys before their parent.
            RegDeleteKeyA(rootKey(step.root), step.key.c_str());
        }
    }
}

} // namespace

} // namespace folidex::shellext::win

using namespace folidex::shellext::win;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(classId, kClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, object);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
    return g_objectCount == 0 && g_lockCount == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    try {
        registerServer();
        return S_OK;
    } catch (const std::exception& error) {
        // regsvr32 /s shows nothing; a debugger sees why.
        OutputDebugStringA(error.what());
        return E_FAIL;
    }
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    // The caller gets S_OK whatever happened, and no C++ exception crosses into it.
    try {
        unregisterServer();
    } catch (...) {
    }
    return S_OK;
}
