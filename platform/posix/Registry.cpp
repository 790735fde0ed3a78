// The registry off Windows: keys and values of the per-user registry file (see Registry.h), kept by
// RegistryStore.
#include "platform/Registry.h"

#include "core/Error.h"
#include "platform/RegistryText.h"
#include "platform/posix/RegistryStore.h"

#include <type_traits>
#include <utility>

namespace folidex {

namespace {

const char* kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE"};

} // namespace

const char* registryRootName(RegistryRoot root) {
    return kRootNames[static_cast<int>(root)];
}

struct RegistryKey::Impl {
    std::string file; // the registry file this key lives in
    std::string path; // the key's full path, root first
};

RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(std::unique_ptr<Impl> impl, std::string whyClosed)
    : m_impl(std::move(impl)), m_whyClosed(std::move(whyClosed)) {}
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

bool RegistryKey::isOpen() const {
    return m_impl != nullptr;
}
std::string RegistryKey::path() const {
    return m_impl ? m_impl->path : std::string();
}
void RegistryKey::close() {
    m_impl.reset();
    m_whyClosed.clear();
}

namespace {

struct Opened {
    std::unique_ptr<RegistryKey::Impl> key; // null when missing or not made
    std::string whyNotMade;
};

// Opens full (root first) in file, creating it when asked.
Opened openFull(const std::string& file, const std::string& full, bool create) {
    RegistryStore& store = RegistryStore::shared();
    bool exists = false;
    store.read(file, true, [&](const RegistryDocument& doc) { exists = doc.keyExists(full); });
    if (!exists) {
        if (!create)
            return {};
        try {
            store.change(file, [&](RegistryDocument& doc) {
                if (doc.keyExists(full))
                    return false;
                doc.makeKey(full);
                return true;
            });
        } catch (const Error& e) {
            store.warn(std::string("registry key \"") + full + "\" not created: " + e.what());
            return {nullptr, e.what()};
        }
    }
    return {std::make_unique<RegistryKey::Impl>(RegistryKey::Impl{file, full}), {}};
}

// Looks up a value of the open key in the store's copy; fn gets the value or nullptr.
template <typename Fn> auto withValue(const RegistryKey::Impl& key, std::string_view name, Fn&& fn) {
    std::invoke_result_t<Fn, const RegistryValue*> result{};
    RegistryStore::shared().read(key.file, false, [&](const RegistryDocument& doc) {
        const RegistryTextKey* k = doc.findKey(key.path);
        result = fn(k ? k->findValue(name) : nullptr);
    });
    return result;
}

} // namespace

RegistryKey RegistryKey::openKey(std::string_view subPath, bool create) const {
    if (!m_impl)
        return {};
    const auto rel = registryRelativePath(subPath);
    if (!rel)
        return {};
    Opened opened = openFull(m_impl->file, joinRegistryPath(m_impl->path, *rel), create);
    return RegistryKey(std::move(opened.key), std::move(opened.whyNotMade));
}

RegistryString RegistryKey::readString(std::string_view name, std::size_t bufferSize) const {
    if (!m_impl)
        return {};
    return withValue(*m_impl, name, [&](const RegistryValue* v) -> RegistryString {
        if (!v)
            return {RegistryStatus::Missing, {}};
        if (v->kind != RegistryValue::Kind::String)
            return {RegistryStatus::OtherType, {}};
        if (v->text.size() >= bufferSize)
            return {RegistryStatus::TooLong, {}};
        return {RegistryStatus::Ok, v->text};
    });
}

RegistryDword RegistryKey::readDword(std::string_view name) const {
    if (!m_impl)
        return {};
    return withValue(*m_impl, name, [&](const RegistryValue* v) -> RegistryDword {
        if (!v)
            return {RegistryStatus::Missing, 0};
        if (v->kind != RegistryValue::Kind::Dword)
            return {RegistryStatus::OtherType, 0};
        return {RegistryStatus::Ok, v->dword};
    });
}

bool RegistryKey::hasValue(std::string_view name) const {
    if (!m_impl)
        return false;
    return withValue(*m_impl, name, [](const RegistryValue* v) { return v != nullptr; });
}

namespace {

void writeValue(const RegistryKey::Impl* key, const std::string& whyClosed, std::string_view name,
                RegistryValue value) {
    const std::string what = "Cannot write the registry value \"" + std::string(name) + "\"";
    if (!key)
        throw Error(what + ": the key is not open" + (whyClosed.empty() ? "" : " (" + whyClosed + ")"));
    if (name.find_first_of("\r\n") != std::string_view::npos)
        throw Error(what + " of " + key->path + ": a value name cannot hold a line break");
    value.name = std::string(name);
    try {
        RegistryStore::shared().change(key->file, [&](RegistryDocument& doc) {
            if (!doc.keyExists(key->path))
                throw Error(what + " of " + key->path + ": the key has been deleted");
            doc.makeKey(key->path).setValue(std::move(value));
            return true;
        });
    } catch (const Error& e) {
        const std::string text = e.what();
        if (text.rfind(what, 0) == 0)
            throw;
        throw Error(what + " of " + key->path + ": " + text);
    }
}

} // namespace

void RegistryKey::writeString(std::string_view name, std::string_view text) {
    RegistryValue v;
    v.kind = RegistryValue::Kind::String;
    v.text = std::string(text.substr(0, text.find('\0'))); // REG_SZ ends at its NUL
    writeValue(m_impl.get(), m_whyClosed, name, std::move(v));
}

void RegistryKey::writeDword(std::string_view name, std::uint32_t value) {
    RegistryValue v;
    v.kind = RegistryValue::Kind::Dword;
    v.dword = value;
    writeValue(m_impl.get(), m_whyClosed, name, std::move(v));
}

bool RegistryKey::deleteValue(std::string_view name) {
    if (!m_impl)
        return false;
    try {
        return RegistryStore::shared().change(m_impl->file, [&](RegistryDocument& doc) {
            RegistryTextKey* k = doc.findKey(m_impl->path);
            return k && k->removeValue(name);
        });
    } catch (const Error&) {
        return false;
    }
}

bool RegistryKey::deleteKey(std::string_view subPath) {
    if (!m_impl)
        return false;
    const auto rel = registryRelativePath(subPath);
    if (!rel || rel->empty())
        return false;
    const std::string full = joinRegistryPath(m_impl->path, *rel);
    try {
        return RegistryStore::shared().change(m_impl->file, [&](RegistryDocument& doc) { return doc.removeKey(full); });
    } catch (const Error&) {
        return false;
    }
}

RegistryKey Registry::openKey(RegistryRoot root, std::string_view path, bool create) {
    const auto rel = registryRelativePath(path);
    if (!rel)
        return {};
    Opened opened = openFull(RegistryStore::defaultFile(), joinRegistryPath(registryRootName(root), *rel), create);
    return RegistryKey(std::move(opened.key), std::move(opened.whyNotMade));
}

bool Registry::deleteKey(RegistryRoot root, std::string_view path) {
    RegistryKey rootKey = openKey(root, "");
    return rootKey.deleteKey(path);
}

std::string Registry::location() {
    return RegistryStore::defaultFile();
}

Registry::WarningSink Registry::setWarningSink(WarningSink sink) {
    return RegistryStore::shared().setWarningSink(std::move(sink));
}

} // namespace folidex
