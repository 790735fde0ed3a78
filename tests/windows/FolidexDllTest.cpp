// Drives Folidex.dll as Explorer does, and looks at what its registration left in the registry.
//   FolidexDllTest handler DLL       load, Initialize with a file list, QueryContextMenu on a real
//                                    menu, GetCommandString, InvokeCommand with fake\Folidex.exe as the
//                                    program; checks the list files and how the program was started
//   FolidexDllTest registered DLL    the keys and values DllRegisterServer writes
//   FolidexDllTest unregistered      what DllUnregisterServer removes and what it leaves
// Ends with "N passed, N failed"; the exit code is 0 only when nothing failed.
#include <cstdio>
// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <string>
#include <vector>

namespace {

// Tallies shared by every mode: check() raises them and main turns them into the summary line and
// the exit code. A test that returns early counts nothing for the checks it never reached.
int g_passed = 0;
int g_failed = 0;

// Records a result and carries on, so one failure doesn't hide the next. It never stops the
// caller: where later steps need the thing just checked, the caller tests it again and returns.
void check(bool ok, const std::string& what) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// A template so that a signed HRESULT and unsigned menu flags both fit. The cast makes a negative
// HRESULT print as its eight digits: E_FAIL gives 0x80004005, and the plain value 2 gives
// 0x00000002.
template <typename T> std::string hex(T value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(value));
    return buffer;
}

// The same id as kClassId below, in the braced text form that registry keys use. Change both
// together, or the registry checks and the handler test look at different classes.
const char* kClsid = "{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}";
const char* kLibId = "{441E6FAB-D188-4729-8E14-F8EB956DD6B1}";
constexpr CLSID kClassId = {0x08683E60, 0x6E1B, 0x11D4, {0x9F, 0x73, 0xF0, 0xB0, 0xD0, 0x2C, 0xD3, 0xA3}};
// Differs from kClassId only in the last digit of its first field (60 against 61), so the DLL must
// turn down even a near match.
constexpr CLSID kOtherClass = {0x08683E61, 0x6E1B, 0x11D4, {0x9F, 0x73, 0xF0, 0xB0, 0xD0, 0x2C, 0xD3, 0xA3}};

// ---- registry -------------------------------------------------------------------------------

bool keyExists(HKEY root, const std::string& path) {
    // A key that can't be opened for whatever reason counts as absent.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The string value, or "<missing>".
std::string readString(HKEY root, const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<missing>";
    char data[2048];
    // One byte is held back for the terminator written below: at most 2047 bytes come in, so
    // data[size] stays inside the buffer. A longer value makes the query fail and reads as
    // "<missing>".
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    // A null name asks for the key's default value.
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return "<missing>";
    // Another type comes back as text of its own, so the comparison fails and the message shows
    // why: a REG_EXPAND_SZ value reads as "<type 2>".
    if (type != REG_SZ)
        return "<type " + std::to_string(type) + ">";
    // The registry doesn't promise that a stored string ends in a zero. Where it does, this second
    // one changes nothing, as the conversion stops at the first.
    data[size] = '\0';
    return data;
}

// Pass a null name for the default value; the message then shows empty brackets.
void expectValue(HKEY root, const std::string& path, const char* name, const std::string& expected) {
    const std::string got = readString(root, path, name);
    check(got == expected, path + " [" + (name ? name : "") + "] = \"" + got + "\", expected \"" + expected + "\"");
}

// ---- a data object holding a file list, as Explorer hands it over -----------------------------

class FileListData final : public IDataObject {
public:
    // With withFiles false the object refuses CF_HDROP, like a selection that holds no files.
    explicit FileListData(std::vector<std::string> paths, bool withFiles = true)
        : m_paths(std::move(paths)), m_withFiles(withFiles) {}

    // Hands out the object without counting a reference, which fits AddRef and Release below. The
    // object must therefore outlive every use the DLL makes of it.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; } // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // Builds a new memory block on each call, so the receiver owns what it gets and this object
    // keeps no pointer to it.
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // tymed is a set of bits: a caller may accept several media, and it's enough that global
        // memory is among them.
        if (!m_withFiles || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // The list format ends each path with a zero and the whole list with one more: "a" and "b"
        // become a, 0, b, 0, 0.
        std::string names;
        for (const auto& p : m_paths)
            names += p + '\0';
        names += '\0';
        // GHND gives a movable block, hence the lock before writing, and fills it with zeros, so
        // the header fields not set here are zero.
        const HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
        auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
        // The offset from the start of the header to the first name; it must agree with where
        // memcpy puts the names.
        drop->pFiles = sizeof(DROPFILES);
        // The names are copied as single-byte characters; TRUE would make the reader take them as
        // UTF-16.
        drop->fWide = FALSE;
        memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // Null here means that the receiver frees the block itself, as ReleaseStgMedium does.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        return m_withFiles && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // COM wants this pointer cleared even when the method reports that it isn't implemented.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::string> m_paths;
    bool m_withFiles;
};

// ---- files -------------------------------------------------------------------------------------

std::string tempFolder() {
    char buffer[MAX_PATH];
    // The path comes with a backslash at its end, so callers append file names directly.
    const DWORD n = GetTempPathA(MAX_PATH, buffer);
    return std::string(buffer, n);
}

std::string ownFolder() {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder(self, n);
    // Keeps the last backslash: "C:\t\a.exe" gives "C:\t\".
    return folder.substr(0, folder.rfind('\\') + 1);
}

// True for folders as well as files.
bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that can't be opened gives a text instead of an error, so the caller's comparison fails
// and its message says what was missing.
std::string readFile(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open " + path + ">";
    std::string data(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(file);
    data.resize(got);
    return data;
}

void writeFile(const std::string& path, const std::string& text) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Foretells the number the DLL will pick, so call it before the command runs. The count goes up
// from 0 and stops at the first gap: with numbers 0 and 2 taken, the answer is 1.
unsigned smallestFree(const std::string& folder, char digit) {
    unsigned n = 0;
    while (fileExists(folder + digit + "Folidex" + std::to_string(n) + ".temp"))
        ++n;
    return n;
}

int countListFiles(const std::string& folder) {
    WIN32_FIND_DATAA found;
    // The question mark stands for the leading digit, so the lists of both commands are counted.
    const HANDLE search = FindFirstFileA((folder + "?Folidex*.temp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do
        ++n;
    while (FindNextFileA(search, &found));
    FindClose(search);
    return n;
}

// Looks every 100 ms, up to 300 times, so it gives up after about 30 seconds. Delete the file
// before starting the program, or one left by an earlier start is returned at once.
std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 300 && !fileExists(path); ++i)
        Sleep(100);
    return fileExists(path) ? readFile(path) : "<not started>";
}

std::string menuText(HMENU menu, int position) {
    // Filled with zeros, so a position that has no item gives an empty string.
    char text[256] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// ---- the modes ---------------------------------------------------------------------------------

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(WINAPI*)();

// The verb is either a real string or, through MAKEINTRESOURCEA, a command's offset packed into
// the pointer. Both kinds go through the same field, and the handler has to tell them apart.
HRESULT invoke(IContextMenu* menu, LPCSTR verb) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

// The steps build on each other: exports, factory, object, then the file list that Initialize
// leaves in the object and that the commands write out. A missing link ends the test, since
// nothing after it could run.
void testHandler(const std::string& dllPath) {
    const HMODULE dll = LoadLibraryA(dllPath.c_str());
    check(dll != nullptr, "LoadLibrary " + dllPath);
    if (!dll)
        return;
    // The step through void* avoids compiler warnings about casting between unrelated function
    // types.
    const auto getClassObject =
        reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
    const auto canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
    check(getClassObject && canUnloadNow && GetProcAddress(dll, "DllRegisterServer") &&
              GetProcAddress(dll, "DllUnregisterServer"),
          "the four exports");
    if (!getClassObject || !canUnloadNow)
        return;

    // Starts as a non-null value, so the check can tell that the DLL cleared the pointer when it
    // refused.
    void* object = reinterpret_cast<void*>(1);
    check(getClassObject(kOtherClass, IID_IClassFactory, &object) == CLASS_E_CLASSNOTAVAILABLE && object == nullptr,
          "another class: CLASS_E_CLASSNOTAVAILABLE and a null object");
    check(getClassObject(kClassId, IID_IContextMenu, &object) == E_NOINTERFACE, "factory without IContextMenu");
    IClassFactory* factory = nullptr;
    check(getClassObject(kClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK && factory,
          "class factory");
    if (!factory)
        return;
    // The factory is held at this point, yet S_OK is expected: it doesn't count as an object that
    // keeps the DLL loaded.
    check(canUnloadNow() == S_OK, "no object yet: may unload");

    IShellExtInit* init = nullptr;
    check(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)) == S_OK && init,
          "CreateInstance IShellExtInit");
    IShellExtInit* second = nullptr;
    // Made while the first object is still alive; otherwise the allocator could reuse its address
    // and the comparison would prove nothing.
    factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&second));
    check(second && second != init, "a new object for every request");
    if (second)
        second->Release();
    if (!init)
        return;
    // A second interface of the same object, with a reference of its own. Both have to be released
    // before the last DllCanUnloadNow check.
    IContextMenu* menu = nullptr;
    check(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)) == S_OK && menu,
          "QueryInterface IContextMenu");
    if (!menu)
        return;
    check(canUnloadNow() == S_FALSE, "objects alive: S_FALSE");

    // Initialize
    check(init->Initialize(nullptr, nullptr, nullptr) == E_INVALIDARG, "Initialize without data object");
    FileListData noFiles({}, false);
    // The code the data object returned is expected to come through unchanged.
    check(init->Initialize(nullptr, &noFiles, nullptr) == DV_E_FORMATETC, "Initialize without a file list");

    const std::string temp = tempFolder();
    // The spaces in this folder's name and in one file name show that such paths reach the list
    // file whole.
    const std::string books = temp + "Folidex DLL test\\";
    CreateDirectoryA(books.c_str(), nullptr);
    const std::vector<std::string> files{books + "one.txt", books + "two words.htm", books + "three.txt"};
    for (const auto& f : files)
        writeFile(f, "text");
    FileListData threeFiles(files);
    check(init->Initialize(nullptr, &threeFiles, nullptr) == S_OK, "Initialize with three files");

    // QueryContextMenu on a real menu that already holds two items.
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 1, "Open");
    AppendMenuA(popup, MF_STRING, 2, "Properties");
    // Inserts at position 1 with ids from 100 to 200, so the two items should land at positions 1
    // and 2 with ids 100 and 101.
    const HRESULT added = menu->QueryContextMenu(popup, 1, 100, 200, CMF_NORMAL);
    // On success the low part of the result is the highest id offset used plus one: offsets 0 and
    // 1 give 2. The shell relies on it to keep ids of different handlers apart.
    check(added == MAKE_HRESULT(SEVERITY_SUCCESS, 0, 2), "QueryContextMenu normal: " + hex(added));
    check(GetMenuItemCount(popup) == 4, "four items in the menu");
    check(menuText(popup, 0) == "Open" && menuText(popup, 3) == "Properties", "items around ours in place");
    // The ampersand marks the access key and is part of the text that comes back.
    check(menuText(popup, 1) == "Convert to Palm e-&Book" && GetMenuItemID(popup, 1) == 100,
          "item 1: " + menuText(popup, 1));
    check(menuText(popup, 2) == "Convert to Palm &PDB" && GetMenuItemID(popup, 2) == 101,
          "item 2: " + menuText(popup, 2));
    DestroyMenu(popup);

    // The first three flags each suppress the items when given alone. The last case shows that
    // CMF_EXPLORE outweighs CMF_DEFAULTONLY.
    struct FlagCase {
        UINT flags;
        int items;
    } flagCases[] = {{CMF_DEFAULTONLY, 0},
                     {CMF_VERBSONLY, 0},
                     {CMF_NOVERBS, 0},
                     {CMF_EXPLORE, 2},
                     {CMF_EXPLORE | CMF_DEFAULTONLY, 2}};
    for (const FlagCase& c : flagCases) {
        // A new menu for each case, so the item count is exactly what this call added.
        popup = CreatePopupMenu();
        const HRESULT r = menu->QueryContextMenu(popup, 0, 100, 200, c.flags);
        check(r == MAKE_HRESULT(SEVERITY_SUCCESS, 0, c.items) && GetMenuItemCount(popup) == c.items,
              "flags " + hex(c.flags) + ": " + hex(r));
        DestroyMenu(popup);
    }

    // GetCommandString
    char help[100];
    // The size includes the terminating zero, so 10 leaves room for nine characters.
    check(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, help, 10) == S_OK && std::string(help) == "Convert f",
          "help text cut to nine characters");
    check(menu->GetCommandString(1, GCS_HELPTEXTA, nullptr, help, sizeof help) == S_OK &&
              std::string(help) == "Convert files / directory to Palm PDB for store",
          "help text of the second command");
    check(menu->GetCommandString(0, GCS_VERBA, nullptr, help, sizeof help) == E_INVALIDARG, "GCS_VERBA");
    check(menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, help, sizeof help) == E_INVALIDARG, "GCS_HELPTEXTW");
    // Two commands have the offsets 0 and 1; 2 is the first one out of range.
    check(menu->GetCommandString(2, GCS_HELPTEXTA, nullptr, help, sizeof help) == E_INVALIDARG, "offset 2");

    // InvokeCommand: bad verbs first; no list file may appear.
    const int before = countListFiles(temp);
    // The two kinds of bad verb have different codes: a string gives E_FAIL, an offset out of
    // range E_INVALIDARG.
    check(invoke(menu, "open") == E_FAIL, "string verb: E_FAIL");
    check(invoke(menu, MAKEINTRESOURCEA(2)) == E_INVALIDARG, "offset 2: E_INVALIDARG");
    check(countListFiles(temp) == before, "no list file after bad verbs");

    // The program is the stand-in beside this test, found through "Path".
    const std::string fake = ownFolder() + "fake\\";
    const std::string started = fake + "started.txt";
    HKEY settings = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Orvanta\\Folidex", 0, nullptr, 0, KEY_WRITE, nullptr, &settings,
                    nullptr);
    // The length of a REG_SZ value includes its terminating zero, hence the plus one.
    RegSetValueExA(settings, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(fake.c_str()),
                   static_cast<DWORD>(fake.size() + 1));
    // Removes what an earlier start left, so that waitForFile sees only the new one.
    DeleteFileA(started.c_str());

    std::vector<std::string> made;
    const unsigned n = smallestFree(temp, '0');
    const std::string first = temp + "0Folidex" + std::to_string(n) + ".temp";
    check(invoke(menu, MAKEINTRESOURCEA(0)) == S_OK, "first command: S_OK");
    made.push_back(first);
    // Read as soon as InvokeCommand returns, so the list must be complete by then: one path to a
    // line, in the order given, without quotes.
    check(readFile(first) == files[0] + "\r\n" + files[1] + "\r\n" + files[2] + "\r\n", "list file " + first);
    const std::string startedWith = waitForFile(started);
    check(startedWith.find("\"" + first + "\"") != std::string::npos,
          "started with the quoted list file: " + startedWith);
    // Windows reports a working directory without the last backslash, except for a drive's root,
    // so both forms pass. The line breaks around it make the whole line match, not just part of a
    // longer path.
    std::string tempNoSlash = temp.substr(0, temp.size() - 1);
    check(startedWith.find("\r\n" + tempNoSlash + "\r\n") != std::string::npos ||
              startedWith.find("\r\n" + temp + "\r\n") != std::string::npos,
          "working directory the temporary folder: " + startedWith);

    // The first list file is still there: the next number.
    DeleteFileA(started.c_str());
    const std::string next = temp + "0Folidex" + std::to_string(n + 1) + ".temp";
    check(invoke(menu, MAKEINTRESOURCEA(0)) == S_OK && fileExists(next), "second list file " + next);
    made.push_back(next);
    // Lets this start finish before its file is deleted below; a late one could be taken for the
    // next command's.
    waitForFile(started);

    // A folder and the second command.
    FileListData folder({books.substr(0, books.size() - 1)});
    // Initializes the same object again: the new list has to replace the three files, which the
    // exact comparison of the list file below confirms.
    init->Initialize(nullptr, &folder, nullptr);
    DeleteFileA(started.c_str());
    // The second command's lists begin with 1 and have their own numbering, so the files made
    // above don't affect this number.
    const std::string store = temp + "1Folidex" + std::to_string(smallestFree(temp, '1')) + ".temp";
    check(invoke(menu, MAKEINTRESOURCEA(1)) == S_OK, "second command: S_OK");
    made.push_back(store);
    check(readFile(store) == books.substr(0, books.size() - 1) + "\r\n", "list file " + store);
    check(waitForFile(started).find("\"" + store + "\"") != std::string::npos, "started for the folder");

    // Only after the last command, since each one looks up the program here.
    RegDeleteValueA(settings, "Path");
    RegCloseKey(settings);
    for (const auto& f : made)
        DeleteFileA(f.c_str());
    for (const auto& f : files)
        DeleteFileA(f.c_str());
    DeleteFileA(started.c_str());
    // Works only on an empty folder, so the files have to go first.
    RemoveDirectoryA(books.c_str());

    // Gives back the two references to the one object. The unload check comes before the factory's
    // release, as the factory isn't expected to matter.
    menu->Release();
    init->Release();
    check(canUnloadNow() == S_OK, "all objects gone: may unload");
    factory->Release();
}

// Give the path in the same spelling that was registered, since it's compared as text.
void testRegistered(const std::string& dllPath) {
    const std::string clsidKey = std::string("CLSID\\") + kClsid;
    expectValue(HKEY_CLASSES_ROOT, clsidKey, nullptr, "Context Menu Shell Extension");
    char shortPath[MAX_PATH] = {};
    const DWORD n = GetShortPathNameA(dllPath.c_str(), shortPath, MAX_PATH);
    // A path with a space is expected in its short 8.3 form, any other as given. Where the volume
    // has no short names the space stays, and the next check reports it.
    const std::string server = dllPath.find(' ') != std::string::npos && n > 0 ? std::string(shortPath, n) : dllPath;
    check(server.find(' ') == std::string::npos, "server path without spaces: " + server);
    expectValue(HKEY_CLASSES_ROOT, clsidKey + "\\InprocServer32", nullptr, server);
    expectValue(HKEY_CLASSES_ROOT, clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment");
    // "*" stands for files of every type and "Folder" for folders; the handler has to be listed
    // under both.
    for (const char* base : {"*", "Folder"}) {
        const std::string shellex = std::string(base) + "\\shellex";
        expectValue(HKEY_CLASSES_ROOT, shellex, nullptr, "");
        expectValue(HKEY_CLASSES_ROOT, shellex + "\\ContextMenuHandlers", nullptr, "");
        expectValue(HKEY_CLASSES_ROOT, shellex + "\\ContextMenuHandlers\\Folidex", nullptr, kClsid);
    }
    // Here the class id is the name of the value, not a key, and the data is the readable name.
    expectValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved", kClsid,
                "Folidex");
    expectValue(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + kLibId + "\\1.0", nullptr, "Project1 Library");
}

// Meant to run after a registration was undone: the last checks but one need the shared parent
// keys to be there.
void testUnregistered() {
    const std::string clsidKey = std::string("CLSID\\") + kClsid;
    check(!keyExists(HKEY_CLASSES_ROOT, clsidKey), "CLSID key removed");
    check(!keyExists(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\Folidex"), "file handler key removed");
    check(!keyExists(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers\\Folidex"), "folder handler key removed");
    // Looks for the value alone, because other extensions have their approvals in the same key.
    check(readString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                     kClsid) == "<missing>",
          "approval value removed");
    // Other programs hang their own handlers under these keys, so removing them would take those
    // away too.
    check(keyExists(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers") &&
              keyExists(HKEY_CLASSES_ROOT, "Folder\\shellex\\ContextMenuHandlers"),
          "the shellex and ContextMenuHandlers keys stay");
    check(!keyExists(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + kLibId + "\\1.0"), "type library unregistered");
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "handler" && argc > 2) {
        // A single-threaded apartment, as Explorer's own threads use, matches the "Apartment"
        // model the class is registered with. COM is closed only after testHandler has returned.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        testHandler(argv[2]);
        CoUninitialize();
    } else if (mode == "registered" && argc > 2) {
        testRegistered(argv[2]);
    } else if (mode == "unregistered") {
        testUnregistered();
    } else {
        std::printf("usage: FolidexDllTest handler|registered DLL | unregistered\n");
        // A code of its own, so a script can tell a wrong call from failed checks, which give 1.
        return 2;
    }
    std::printf("%s: %d passed, %d failed\n", mode.c_str(), g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
