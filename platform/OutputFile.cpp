// The parts of OutputFile that are the same on every system.
#include "platform/OutputFile.h"

#include <utility>

namespace folidex {

OutputOptions OutputOptions::numbered(std::function<std::string(int n)> name) {
    OutputOptions o(WhenTaken::Number);
    o.numberedName = std::move(name);
    return o;
}

OutputOptions OutputOptions::asPrivate() const {
    OutputOptions o = *this;
    o.privateToUser = true;
    return o;
}

OutputOptions OutputOptions::followingLinks() const {
    OutputOptions o = *this;
    o.throughLink = true;
    return o;
}

OutputOptions OutputOptions::replacingOnly(std::function<bool(const std::string& existing)> rule) const {
    OutputOptions o = *this;
    o.mayReplace = std::move(rule);
    return o;
}

OutputOptions OutputOptions::noWiderThan(unsigned mode) const {
    OutputOptions o = *this;
    o.modeMask &= mode;
    return o;
}

bool isTemporaryName(std::string_view name) {
    constexpr std::string_view file = ".folidex-", suffix = ".tmp", folder = "folidex-";
    if (name.substr(0, file.size()) == file && name.size() >= file.size() + suffix.size() &&
        name.substr(name.size() - suffix.size()) == suffix)
        return true;
    return name.substr(0, folder.size()) == folder && name.size() > folder.size() && name[folder.size()] >= '0' &&
           name[folder.size()] <= '9';
}

OutputFile::~OutputFile() {
    discard();
}

OutputFile::OutputFile(OutputFile&& other) noexcept = default;

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_size = other.m_size;
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

std::string OutputFile::commit() {
    try {
        return place();
    } catch (...) {
        discard();
        throw;
    }
}

std::string writeOutput(const std::string& path, std::string_view bytes, OutputOptions options) {
    OutputFile out(path, std::move(options));
    out.write(bytes);
    return out.commit();
}

} // namespace folidex
