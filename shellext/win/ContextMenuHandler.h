#pragma once
// TContextMenu: the object Explorer creates for each context menu of files and folders. It keeps
// the selection of its last Initialize and carries out the handler decisions of ContextMenu.h.
// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <string>
#include <vector>

namespace folidex::shellext::win {

class TContextMenu final : public IShellExtInit, public IContextMenu {
public:
    TContextMenu();
    TContextMenu(const TContextMenu&) = delete;
    TContextMenu& operator=(const TContextMenu&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IShellExtInit: only the data object is used.
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject, HKEY progId) override;

    // IContextMenu
    STDMETHODIMP QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) override;
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    STDMETHODIMP GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, CHAR* name, UINT cchMax) override;

private:
    ~TContextMenu();

    LONG m_references = 1;
    // Kept per object, not per module: two Explorer windows on two threads never see each other's
    // selection, and no list is shared between threads.
    std::vector<std::string> m_selection;
};

// The class factory of TContextMenu; one per module, alive as long as the module is loaded.
class TContextMenuFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;
};

} // namespace folidex::shellext::win
