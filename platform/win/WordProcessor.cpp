#include "platform/WordProcessor.h"

#include "platform/CodePage.h"
#include "platform/Files.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <windows.h>

namespace folidex {
namespace {

// Word's plain-text format in the ANSI code page (wdFormatText). Its DOS text format (4) would
// write the OEM code page, which is not the character set of the rest of the program's text.
const int kFormatText = 2;
// Its filtered HTML (wdFormatFilteredHTML): the page without Word's own markup, headings as h1, h2, ...
const int kFormatFilteredHtml = 10;
// The page's encoding (msoEncodingUTF8), which it declares in its head.
const int kEncodingUtf8 = 65001;
const int kDoNotSaveChanges = 0;

std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string ansi(const wchar_t* text) {
    if (!text)
        return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

struct AutomationError {
    std::string text;
};

class Variant {
public:
    Variant() { VariantInit(&m_v); }
    explicit Variant(bool b) : Variant() {
        m_v.vt = VT_BOOL;
        m_v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    }
    explicit Variant(int i) : Variant() {
        m_v.vt = VT_I4;
        m_v.lVal = i;
    }
    explicit Variant(const std::string& s) : Variant() {
        m_v.vt = VT_BSTR;
        m_v.bstrVal = SysAllocString(wide(s).c_str());
    }
    ~Variant() { VariantClear(&m_v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &m_v; }

private:
    VARIANT m_v;
};

// A late-bound automation object: members called by name, arguments by name or position.
class Dispatch {
public:
    explicit Dispatch(IDispatch* p = nullptr) : m_p(p) {}
    ~Dispatch() {
        if (m_p)
            m_p->Release();
    }
    Dispatch(Dispatch&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Dispatch& operator=(Dispatch&& o) noexcept {
        if (this != &o) {
            if (m_p)
                m_p->Release();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    explicit operator bool() const { return m_p != nullptr; }

    Dispatch get(const wchar_t* name) { return take(invoke(name, DISPATCH_PROPERTYGET, {}, {})); }
    void put(const wchar_t* name, Variant& value) {
        DISPID put = DISPID_PROPERTYPUT;
        invokeRaw(name, DISPATCH_PROPERTYPUT, {value.get()}, {}, &put);
    }
    // Named arguments, in the order of names.
    Dispatch call(const wchar_t* name, std::vector<const wchar_t*> names, std::vector<VARIANT*> values) {
        return take(invoke(name, DISPATCH_METHOD, std::move(names), std::move(values)));
    }
    void callPositional(const wchar_t* name, VARIANT* value) { invokeRaw(name, DISPATCH_METHOD, {value}, {}, nullptr); }

private:
    static Dispatch take(VARIANT* result) {
        IDispatch* p = nullptr;
        if (result->vt == VT_DISPATCH && result->pdispVal) {
            p = result->pdispVal;
            p->AddRef();
        }
        VariantClear(result);
        delete result;
        return Dispatch(p);
    }

    VARIANT* invoke(const wchar_t* name, WORD flags, std::vector<const wchar_t*> names, std::vector<VARIANT*> values) {
        std::vector<LPOLESTR> all = {const_cast<LPOLESTR>(name)};
        for (const wchar_t* n : names)
            all.push_back(const_cast<LPOLESTR>(n));
        std::vector<DISPID> ids(all.size());
        if (FAILED(m_p->GetIDsOfNames(IID_NULL, all.data(), static_cast<UINT>(all.size()), LOCALE_USER_DEFAULT,
                                      ids.data())))
            throw AutomationError{"the word processor does not know \"" + ansi(name) + "\""};
        std::vector<DISPID> namedIds(ids.begin() + 1, ids.end());
        return invokeRaw(name, flags, std::move(values), std::move(namedIds), nullptr, ids[0]);
    }

    VARIANT* invokeRaw(const wchar_t* name, WORD flags, std::vector<VARIANT*> values, std::vector<DISPID> namedIds,
                       DISPID* putId, DISPID member = DISPID_UNKNOWN) {
        if (member == DISPID_UNKNOWN) {
            LPOLESTR n = const_cast<LPOLESTR>(name);
            if (FAILED(m_p->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &member)))
                throw AutomationError{"the word processor does not know \"" + ansi(name) + "\""};
        }
        // Arguments go in reverse order.
        std::vector<VARIANT> args;
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            args.push_back(**it);
        std::vector<DISPID> named(namedIds.rbegin(), namedIds.rend());
        DISPPARAMS params{args.data(), putId ? putId : named.data(), static_cast<UINT>(args.size()),
                          putId ? 1u : static_cast<UINT>(named.size())};
        auto* result = new VARIANT;
        VariantInit(result);
        EXCEPINFO info{};
        const HRESULT hr = m_p->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info, nullptr);
        if (FAILED(hr)) {
            delete result;
            std::string text = info.bstrDescription ? ansi(info.bstrDescription) : "automation error";
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
            throw AutomationError{text};
        }
        return result;
    }

    IDispatch* m_p;
};

class ComApartment {
public:
    ComApartment() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }

private:
    HRESULT m_hr;
};

std::string failure(const std::string& path, const std::string& reason) {
    return "Cannot import \"" + path + "\": " + reason;
}

} // namespace

std::vector<WordText> convertWordDocuments(const std::vector<std::string>& paths, const WordProcessorOptions& options) {
    std::vector<WordText> results(paths.size());
    if (paths.empty())
        return results;
    ComApartment apartment;
    const std::string first = tempDirectory() + "folidex.folidextemp";
    const std::string second = tempDirectory() + "wfolidex.folidextemp.folidextemp";
    const bool html = options.form == WordForm::Html;
    // The folders of pictures that an HTML save writes beside its page.
    const std::string firstPictures = tempDirectory() + "folidex_files";
    const std::string secondPictures = tempDirectory() + "wfolidex.folidextemp_files";

    // A new hidden instance of the word processor for this call.
    Dispatch app;
    CLSID clsid;
    IDispatch* p = nullptr;
    if (FAILED(CLSIDFromProgID(L"Word.Application", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&p)))) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            results[i].error = failure(paths[i], "Microsoft Word is needed to read documents (.doc, .docx, .odt, .rtf, "
                                                 ".wpd), and it could not be started");
        return results;
    }
    app = Dispatch(p);
    try {
        Variant hidden(false);
        app.put(L"Visible", hidden);
    } catch (const AutomationError&) {
    }

    for (std::size_t i = 0; i < paths.size(); ++i) {
        Dispatch document;
        try {
            Dispatch documents = app.get(L"Documents");
            Variant file(paths[i]), readOnly(true), recent(false);
            document = documents.call(L"Open", {L"FileName", L"ReadOnly", L"AddToRecentFiles"},
                                      {file.get(), readOnly.get(), recent.get()});
            if (!document)
                throw AutomationError{"the word processor could not open it"};
            if (html) {
                try {
                    Variant utf8(kEncodingUtf8);
                    document.get(L"WebOptions").put(L"Encoding", utf8);
                } catch (const AutomationError&) {
                    // The page then declares the encoding Word chose.
                }
            }
            // The second save under another name closes the first file, complete.
            Variant firstName(first), secondName(second), format(html ? kFormatFilteredHtml : kFormatText);
            document.call(L"SaveAs", {L"FileName", L"FileFormat"}, {firstName.get(), format.get()});
            document.call(L"SaveAs", {L"FileName", L"FileFormat"}, {secondName.get(), format.get()});
            Variant dontSave(kDoNotSaveChanges);
            document.call(L"Close", {L"SaveChanges"}, {dontSave.get()});
            // Bounded before it is read: a larger output is only measured.
            const std::uint64_t size = fileSize(first);
            Bytes text;
            if (size <= options.outputMax)
                text = html ? readFile(first) : fromCodePage(readFile(first), systemCodePage());
            results[i].size = size;
            results[i].pieces = [text = std::move(text)](const std::function<void(std::string_view)>& sink) {
                sink(text);
            };
            results[i].converted = true;
        } catch (const AutomationError& e) {
            results[i].error = failure(paths[i], e.text);
            if (document) {
                try {
                    Variant dontSave(kDoNotSaveChanges);
                    document.call(L"Close", {L"SaveChanges"}, {dontSave.get()});
                } catch (const AutomationError&) {
                }
            }
        } catch (const std::exception& e) {
            results[i].error = e.what();
        }
        removeFile(first);
        if (!results[i].converted)
            removeFile(second);
        if (html) {
            std::error_code ec;
            std::filesystem::remove_all(firstPictures, ec);
            std::filesystem::remove_all(secondPictures, ec);
        }
    }
    try {
        Variant save(true);
        app.callPositional(L"Quit", save.get());
    } catch (const AutomationError&) {
    }
    return results;
}

} // namespace folidex
