// The parts of InputFile that are the same on every system, built on readInto.
#include "platform/InputFile.h"

#include "core/Error.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace folidex {

namespace {

[[noreturn]] void fail(const std::string& path, const char* reason) {
    throw Error("Cannot read file \"" + path + "\": " + reason);
}

const char kShrank[] = "it became shorter while it was read";

} // namespace

InputFile::~InputFile() {
    if (m_handle != -1)
        closeHandle(m_handle);
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, -1)), m_size(other.m_size) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (m_handle != -1)
            closeHandle(m_handle);
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, -1);
        m_size = other.m_size;
    }
    return *this;
}

Bytes InputFile::read(std::uint64_t offset, std::size_t n) const {
    Bytes out;
    if (offset < m_size)
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, m_size - offset)));
    out.resize(readInto(offset, out.data(), out.size()));
    return out;
}

Bytes InputFile::readAll() const {
    Bytes data;
    try {
        data.reserve(static_cast<std::size_t>(m_size));
        adviseLargePages(data.data(), data.capacity());
        data.resize(static_cast<std::size_t>(m_size));
    } catch (const std::bad_alloc&) {
        fail(m_path, "not enough memory to hold it whole");
    } catch (const std::length_error&) {
        fail(m_path, "not enough memory to hold it whole");
    }
    if (readInto(0, data.data(), data.size()) != data.size())
        fail(m_path, kShrank);
    return data;
}

ChunkReader::ChunkReader(const InputFile& file, std::uint64_t offset, std::uint64_t length, std::size_t chunkSize)
    : m_file(file), m_offset(std::min(offset, file.size())),
      m_end(m_offset + std::min(length, file.size() - m_offset)) {
    m_buffer.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::size_t>(chunkSize, 1), std::max<std::uint64_t>(m_end - m_offset, 1))));
}

std::string_view ChunkReader::next() {
    if (m_offset >= m_end)
        return {};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), m_end - m_offset));
    const std::size_t got = m_file.readInto(m_offset, m_buffer.data(), want);
    if (got != want)
        fail(m_file.path(), kShrank);
    m_offset += got;
    return std::string_view(m_buffer.data(), got);
}

} // namespace folidex
