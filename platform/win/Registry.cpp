// The registry on Windows: the system's own, through the ANSI functions so that texts stay in the
// system code page like every other text of the program.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600 // RegDeleteTreeA
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "platform/Registry.h"

#include "core/Error.h"
#include "platform/RegistryKeyImpl.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>
#include <windows.h>

namespace folidex {

namespace {

HKEY rootHandle(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    }
    return HKEY_CURRENT_USER;
}

// A key path as the registry functions take it: no leading or trailing backslash.
std::string relativePath(std::string_view path) {
    if (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return std::string(path);
}

std::string joinPath(std::string_view base, std::string_view sub) {
    if (sub.empty())
        return std::string(base);
    return std::string(base) + "\\" + std::string(sub);
}

std::string systemMessage(LONG code) {
    char* text = nullptr;
    const DWORD n =
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text)
        ::LocalFree(text);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

std::mutex sinkMutex;
Registry::WarningSink warningSink; // kept for the interface; the system registry has no damaged lines

// A key of the system's registry.
struct SystemKey final : RegistryKey::Impl {
    HKEY key = nullptr;
    ~SystemKey() override {
        if (key)
            ::RegCloseKey(key);
    }
};

HKEY handleOf(const RegistryKey::Impl& key) {
    return static_cast<const SystemKey&>(key).key;
}

// Opens or creates sub below parent with read and write access, falling back to read access alone
// (HKEY_LOCAL_MACHINE for a user without administrator rights).
OpenedKey openBelow(HKEY parent, const std::string& parentPath, std::string_view subPath, bool create) {
    const std::string sub = relativePath(subPath);
    HKEY key = nullptr;
    LONG rc;
    if (create && !sub.empty()) {
        rc = ::RegCreateKeyExA(parent, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                               &key, nullptr);
    } else {
        rc = ::RegOpenKeyExA(parent, sub.c_str(), 0, KEY_READ | KEY_WRITE, &key);
        if (rc == ERROR_ACCESS_DENIED)
            rc = ::RegOpenKeyExA(parent, sub.c_str(), 0, KEY_READ, &key);
    }
    if (rc != ERROR_SUCCESS)
        return {nullptr, create ? systemMessage(rc) : std::string()};
    auto impl = std::make_unique<SystemKey>();
    impl->key = key;
    impl->path = joinPath(parentPath, sub);
    return {std::move(impl), {}};
}

// The type and the data of a value; false when it is missing or cannot be read.
bool queryValue(HKEY key, std::string_view name, DWORD& type, std::vector<BYTE>& data) {
    const std::string n(name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD size = 0;
        LONG rc = ::RegQueryValueExA(key, n.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS)
            return false;
        data.assign(size + 2, 0); // room for a NUL the stored string may lack
        DWORD got = size;
        rc = ::RegQueryValueExA(key, n.c_str(), nullptr, &type, data.data(), &got);
        if (rc == ERROR_MORE_DATA)
            continue; // the value grew between the two queries
        if (rc != ERROR_SUCCESS)
            return false;
        data.resize(got);
        return true;
    }
    return false;
}

[[noreturn]] void writeFailed(std::string_view name, const std::string& keyPath, const std::string& why) {
    throw Error("Cannot write the registry value \"" + std::string(name) + "\" of " + keyPath + ": " + why);
}

std::string notOpen(const std::string& whyClosed) {
    return whyClosed.empty() ? "the key is not open" : "the key is not open (" + whyClosed + ")";
}

} // namespace

RegistryKey RegistryKey::openKey(std::string_view subPath, bool create) const {
    if (!m_impl)
        return {};
    OpenedKey opened = openBelow(handleOf(*m_impl), m_impl->path, subPath, create);
    return RegistryKey(std::move(opened.key), std::move(opened.whyNotMade));
}

RegistryString RegistryKey::readString(std::string_view name, std::size_t bufferSize) const {
    if (!m_impl)
        return {};
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!queryValue(handleOf(*m_impl), name, type, data))
        return {RegistryStatus::Missing, {}};
    if (type != REG_SZ)
        return {RegistryStatus::OtherType, {}};
    std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    text.resize(std::min(text.size(), text.find('\0'))); // the stored NUL, if any, ends it
    if (text.size() >= bufferSize)
        return {RegistryStatus::TooLong, {}};
    return {RegistryStatus::Ok, std::move(text)};
}

RegistryDword RegistryKey::readDword(std::string_view name) const {
    if (!m_impl)
        return {};
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!queryValue(handleOf(*m_impl), name, type, data))
        return {RegistryStatus::Missing, 0};
    if (type != REG_DWORD || data.size() != 4)
        return {RegistryStatus::OtherType, 0};
    const std::uint32_t v = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                            (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    return {RegistryStatus::Ok, v};
}

bool RegistryKey::hasValue(std::string_view name) const {
    if (!m_impl)
        return false;
    const std::string n(name);
    return ::RegQueryValueExA(handleOf(*m_impl), n.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void RegistryKey::writeString(std::string_view name, std::string_view text) {
    if (!m_impl)
        writeFailed(name, "a key", notOpen(m_whyClosed));
    const std::string n(name);
    const std::string t(text.substr(0, text.find('\0')));
    const LONG rc = ::RegSetValueExA(handleOf(*m_impl), n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                                     static_cast<DWORD>(t.size() + 1));
    if (rc != ERROR_SUCCESS)
        writeFailed(name, m_impl->path, systemMessage(rc));
}

void RegistryKey::writeDword(std::string_view name, std::uint32_t value) {
    if (!m_impl)
        writeFailed(name, "a key", notOpen(m_whyClosed));
    const std::string n(name);
    const DWORD v = value;
    const LONG rc =
        ::RegSetValueExA(handleOf(*m_impl), n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    if (rc != ERROR_SUCCESS)
        writeFailed(name, m_impl->path, systemMessage(rc));
}

bool RegistryKey::deleteValue(std::string_view name) {
    if (!m_impl)
        return false;
    const std::string n(name);
    return ::RegDeleteValueA(handleOf(*m_impl), n.c_str()) == ERROR_SUCCESS;
}

bool RegistryKey::deleteKey(std::string_view subPath) {
    if (!m_impl)
        return false;
    const std::string sub = relativePath(subPath);
    if (sub.empty())
        return false; // RegDeleteTree with no subkey would empty this key instead
    return ::RegDeleteTreeA(handleOf(*m_impl), sub.c_str()) == ERROR_SUCCESS;
}

RegistryKey Registry::openKey(RegistryRoot root, std::string_view path, bool create) {
    OpenedKey opened = openBelow(rootHandle(root), registryRootName(root), path, create);
    return RegistryKey(std::move(opened.key), std::move(opened.whyNotMade));
}

bool Registry::deleteKey(RegistryRoot root, std::string_view path) {
    const std::string sub = relativePath(path);
    if (sub.empty())
        return false;
    return ::RegDeleteTreeA(rootHandle(root), sub.c_str()) == ERROR_SUCCESS;
}

std::string Registry::location() {
    return "the Windows registry";
}

Registry::WarningSink Registry::setWarningSink(WarningSink sink) {
    std::lock_guard lock(sinkMutex);
    return std::exchange(warningSink, std::move(sink));
}

} // namespace folidex
