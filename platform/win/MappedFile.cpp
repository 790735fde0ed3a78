#include "platform/MappedFile.h"

#include "platform/InputFile.h"

namespace folidex {

// Read whole: a file in use cannot be cut short under its reader there.
MappedFile::MappedFile(std::string path) : m_path(std::move(path)) {
    m_contents = InputFile(m_path).readAll();
    m_data = m_contents.data();
    m_size = m_contents.size();
}

MappedFile::~MappedFile() = default;

void MappedFile::release(std::uint64_t) const {}

void MappedFile::checkWhole() const {}

} // namespace folidex
