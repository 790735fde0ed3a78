#include "transfer/ZipWriter.h"

#include "core/Error.h"

#include <algorithm>
#include <limits>
#include <new>
#include <zlib.h>

namespace folidex {

namespace {

void putLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

constexpr std::uint16_t kUtf8Names = 1 << 11; // general purpose flag: names are UTF-8
constexpr std::uint16_t kVersionNeeded = 20;  // deflate
constexpr std::uint32_t kZip32Max = std::numeric_limits<std::uint32_t>::max();

} // namespace

ZipData zipStored(std::string_view bytes) {
    ZipData d;
    d.data.assign(bytes);
    d.size = bytes.size();
    d.crc = crcOf(bytes);
    return d;
}

ZipData zipDeflated(std::string_view bytes, int level) {
    ZipData d;
    d.size = bytes.size();
    d.crc = crcOf(bytes);
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    d.data.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data())); // zlib never writes its input
    z.next_out = reinterpret_cast<Bytef*>(d.data.data());
    // In steps that uInt can count, for a document of any length.
    std::size_t inLeft = bytes.size();
    std::size_t outLeft = d.data.size();
    int status = Z_OK;
    while (status == Z_OK) {
        const auto in = static_cast<uInt>(std::min<std::size_t>(inLeft, 1u << 30));
        const auto out = static_cast<uInt>(std::min<std::size_t>(outLeft, 1u << 30));
        z.avail_in = in;
        z.avail_out = out;
        status = deflate(&z, in == inLeft ? Z_FINISH : Z_NO_FLUSH);
        inLeft -= in - z.avail_in;
        outLeft -= out - z.avail_out;
    }
    d.data.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::bad_alloc(); // the bound holds the whole stream; only memory can run short
    if (d.data.size() >= bytes.size())
        return zipStored(bytes);
    d.deflated = true;
    return d;
}

ZipWriter::ZipWriter(std::function<void(std::string_view)> write, const ZipDate& when) : m_write(std::move(write)) {
    const bool early = when.year < 1980;
    const int year = early ? 0 : std::min(when.year - 1980, 127);
    const int month = early ? 1 : std::clamp(when.month, 1, 12);
    const int day = early ? 1 : std::clamp(when.day, 1, 31);
    m_dosDate = static_cast<std::uint16_t>(year << 9 | month << 5 | day);
    if (!early)
        m_dosTime =
            static_cast<std::uint16_t>(std::clamp(when.hour, 0, 23) << 11 | std::clamp(when.minute, 0, 59) << 5 |
                                       std::clamp(when.second, 0, 59) / 2);
}

// The fields the local header and the central directory share, from the version needed to the name's
// length.
void ZipWriter::appendCommonFields(std::string& out, const Entry& e) const {
    putLE(out, kVersionNeeded, 2);
    putLE(out, kUtf8Names, 2);
    putLE(out, e.deflated ? 8 : 0, 2);
    putLE(out, m_dosTime, 2);
    putLE(out, m_dosDate, 2);
    putLE(out, e.crc, 4);
    putLE(out, e.compressedSize, 4);
    putLE(out, e.size, 4);
    putLE(out, e.name.size(), 2);
}

void ZipWriter::put(std::string_view bytes) {
    m_write(bytes);
    m_written += bytes.size();
}

void ZipWriter::add(std::string_view name, const ZipData& entry) {
    if (entry.size > kZip32Max || entry.data.size() > kZip32Max ||
        m_written + 30 + name.size() + entry.data.size() > kZip32Max || m_entries.size() >= 0xFFFF ||
        name.size() > 0xFFFF)
        throw Error("The archive would be larger than a ZIP file without 64-bit fields holds (4 GiB)");
    Entry e;
    e.name.assign(name);
    e.crc = entry.crc;
    e.size = static_cast<std::uint32_t>(entry.size);
    e.compressedSize = static_cast<std::uint32_t>(entry.data.size());
    e.offset = static_cast<std::uint32_t>(m_written);
    e.deflated = entry.deflated;
    std::string header;
    header.reserve(30 + name.size());
    putLE(header, 0x04034B50, 4);
    appendCommonFields(header, e);
    putLE(header, 0, 2); // no extra field: readers find the first entry's data at a fixed place
    header += name;
    put(header);
    put(entry.data);
    m_entries.push_back(std::move(e));
}

void ZipWriter::finish(std::string_view comment) {
    std::string directory;
    for (const Entry& e : m_entries) {
        putLE(directory, 0x02014B50, 4);
        putLE(directory, 0x0314, 2); // made by: Unix, 2.0
        appendCommonFields(directory, e);
        putLE(directory, 0, 2);              // extra field
        putLE(directory, 0, 2);              // comment
        putLE(directory, 0, 2);              // disk
        putLE(directory, 0, 2);              // internal attributes
        putLE(directory, 0100644u << 16, 4); // external: a regular file, rw-r--r--
        putLE(directory, e.offset, 4);
        directory += e.name;
    }
    if (m_written + directory.size() > kZip32Max)
        throw Error("The archive would be larger than a ZIP file without 64-bit fields holds (4 GiB)");
    const std::string_view kept = comment.substr(0, 0xFFFF);
    const std::size_t length = directory.size();
    putLE(directory, 0x06054B50, 4);
    putLE(directory, 0, 2); // this disk
    putLE(directory, 0, 2); // the directory's disk
    putLE(directory, m_entries.size(), 2);
    putLE(directory, m_entries.size(), 2);
    putLE(directory, length, 4);
    putLE(directory, m_written, 4);
    putLE(directory, kept.size(), 2);
    directory += kept;
    put(directory);
}

} // namespace folidex
