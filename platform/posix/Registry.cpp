// The registry off Windows: keys and values of the per-user registry file (see Registry.h), kept by
// RegistryStore.
#include "platform/Registry.h"

#include "core/Error.h"
#include "platform/RegistryKeyImpl.h"
#include "platform/RegistryText.h"
#include "platform/posix/RegistryStore.h"

#include <type_traits>
#include <utility>

namespace folidex {

namespace {

// A key of the registry file.
struct FileKey final : RegistryKey::Impl {
    std::string file; // the registry file the key lives in
};

const std::string& fileOf(const RegistryKey::Impl& key) {
    return static_cast<const FileKey&>(key).file;
}

// Opens full (root first) in file, creating it when asked.
OpenedKey openFull(const std::string& file, const std::string& full, bool create) {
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
    auto key = std::make_unique<FileKey>();
    key->path = full;
    key->file = file;
    return {std::move(key), {}};
}

// Looks up a value of the open key in the store's copy; fn gets the value or nullptr.
template <typename Fn> auto withValue(const RegistryKey::Impl& key, std::string_view name, Fn&& fn) {
    std::invoke_result_t<Fn, const RegistryValue*> result{};
    RegistryStore::shared().read(fileOf(key), false, [&](const RegistryDocument& doc) {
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
    OpenedKey opened = openFull(fileOf(*m_impl), joinRegistryPath(m_impl->path, *rel), create);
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
        RegistryStore::shared().change(fileOf(*key), [&](RegistryDocument& doc) {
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
        return RegistryStore::shared().change(fileOf(*m_impl), [&](RegistryDocument& doc) {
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
        return RegistryStore::shared().change(fileOf(*m_impl),
                                              [&](RegistryDocument& doc) { return doc.removeKey(full); });
    } catch (const Error&) {
        return false;
    }
}

RegistryKey Registry::openKey(RegistryRoot root, std::string_view path, bool create) {
    const auto rel = registryRelativePath(path);
    if (!rel)
        return {};
    OpenedKey opened = openFull(RegistryStore::defaultFile(), joinRegistryPath(registryRootName(root), *rel), create);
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
