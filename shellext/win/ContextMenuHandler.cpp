/*
 * Connects the Explorer context menu to the shared menu and hand-over logic through COM. The
 * factory creates a TContextMenu, Initialize stores the selected paths in it, QueryContextMenu
 * inserts the items, and InvokeCommand passes the chosen item with the stored paths to
 * invokeCommand. Initialize therefore has to come before InvokeCommand, which otherwise works on
 * an empty selection. Objects and server locks are counted in the module-wide g_objectCount and
 * g_lockCount.
 */
#include "ContextMenuHandler.h"

#include "Module.h"
#include "Win32InvokeHost.h"
#include "shellext/ContextMenu.h"

#include <new>
// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace folidex::shellext::win {

namespace {

// Fail, and a value outside the listed cases, ends as E_FAIL.
HRESULT toHResult(Result result) {
    switch (result) {
    case Result::Ok:
        return S_OK;
    case Result::InvalidArg:
        return E_INVALIDARG;
    case Result::Fail:
        break;
    }
    return E_FAIL;
}

} // namespace

TContextMenu::TContextMenu() {
    InterlockedIncrement(&g_objectCount);
}

TContextMenu::~TContextMenu() {
    InterlockedDecrement(&g_objectCount);
}

STDMETHODIMP TContextMenu::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    // The two interfaces are separate bases with different addresses, so each needs its own cast.
    // IUnknown is answered with the IShellExtInit pointer every time, because COM compares
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellExtInit))
        *object = static_cast<IShellExtInit*>(this);
    else if (IsEqualIID(riid, IID_IContextMenu))
        *object = static_cast<IContextMenu*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) TContextMenu::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

// The count is returned from the local copy, since m_references is gone once the object has
// deleted itself.
STDMETHODIMP_(ULONG) TContextMenu::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP TContextMenu::Initialize(PCIDLIST_ABSOLUTE, IDataObject* dataObject, HKEY) {
    if (dataObject == nullptr)
        return E_INVALIDARG;
    // Cleared before the data is fetched, so a failed call leaves no paths from an earlier
    // selection.
    m_selection.clear();

    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    const HRESULT got = dataObject->GetData(&format, &medium);
    if (FAILED(got))
        return got;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const auto drop = static_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Each path read whole, however long: a path cut at 260 characters would name another file.
            const UINT length = DragQueryFileA(drop, i, nullptr, 0);
            // The reported length leaves out the terminator, so one more byte is reserved for it;
            // the resize to read then drops it again.
            std::string path(length + 1, '\0');
            const UINT read = DragQueryFileA(drop, i, path.data(), length + 1);
            path.resize(read);
            m_selection.push_back(std::move(path));
        }
    }
    ReleaseStgMedium(&medium);
    return S_OK;
}

STDMETHODIMP TContextMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) {
    unsigned count = menuItemCount(flags);
    // Only as many identifiers as Explorer grants may be used.
    if (count > 0 && (idCmdLast < idCmdFirst || idCmdLast - idCmdFirst + 1 < count))
        count = 0;
    // Item i gets the identifier idCmdFirst + i, so its offset is also its index in kCommands.
    for (unsigned i = 0; i < count; ++i) {
        const std::string text(kCommands[i].menuText);
        InsertMenuA(menu, indexMenu + i, MF_BYPOSITION | MF_STRING, idCmdFirst + i, text.c_str());
    }
    // The shell expects the highest offset used plus one as the code: two items have the offsets 0
    // and 1 and return 2. A refused range returns 0.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(count));
}

STDMETHODIMP TContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) {
    if (info == nullptr || info->cbSize < sizeof(CMINVOKECOMMANDINFO))
        return E_INVALIDARG;
    Win32InvokeHost host;
    // For a choice made in the menu, lpVerb holds the item's offset rather than a pointer, so it
    // is passed on as a number.
    return toHResult(invokeCommand(host, reinterpret_cast<std::uintptr_t>(info->lpVerb), m_selection));
}

STDMETHODIMP TContextMenu::GetCommandString(UINT_PTR idCmd, UINT type, UINT*, CHAR* name, UINT cchMax) {
    return toHResult(commandHelpText(idCmd, type, name, cchMax));
}

STDMETHODIMP TContextMenuFactory::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The factory lives as long as the module; its references do not keep the module loaded.
STDMETHODIMP_(ULONG) TContextMenuFactory::AddRef() {
    return 2;
}

STDMETHODIMP_(ULONG) TContextMenuFactory::Release() {
    return 1;
}

STDMETHODIMP TContextMenuFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is refused, as TContextMenu has no way to delegate to an outer object.
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    auto* menu = new (std::nothrow) TContextMenu();
    if (menu == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT result = menu->QueryInterface(riid, object); // a new object for every request
    // The object starts with one reference. After a successful QueryInterface the count goes from
    // 2 to 1 and the caller owns it; after a failed one it goes from 1 to 0 and the object is
    // deleted here.
    menu->Release();
    return result;
}

STDMETHODIMP TContextMenuFactory::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(&g_lockCount);
    else
        InterlockedDecrement(&g_lockCount);
    return S_OK;
}

} // namespace folidex::shellext::win
