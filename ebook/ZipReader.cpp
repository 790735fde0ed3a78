#include "ebook/ZipReader.h"

#include "core/Error.h"

#include <zip.h>

namespace folidex {

ZipReader::ZipReader(std::string_view bytes, const std::string& path) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (source)
            zip_source_free(source);
        throw Error("Cannot read \"" + path + "\": it is damaged or is not a ZIP archive (" + why + ")");
    }
    zip_error_fini(&error);
}

ZipReader::~ZipReader() {
    zip_discard(m_zip);
}

bool ZipReader::sameFile(const std::string& a, const std::string& b) const {
    const std::int64_t at = index(a);
    return a == b || (at >= 0 && at == index(b));
}

std::vector<std::string> ZipReader::names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::optional<std::string> ZipReader::read(const std::string& name, std::size_t bound, std::string& why) const {
    const std::int64_t at = index(name);
    if (at < 0) {
        why = "it is missing from the archive";
        return std::nullopt;
    }
    return readAt(static_cast<std::size_t>(at), bound, why);
}

std::optional<std::string> ZipReader::readAt(std::size_t at, std::size_t bound, std::string& why) const {
    zip_file_t* file = zip_fopen_index(m_zip, at, 0);
    if (!file) {
        why = std::string("it cannot be unpacked (") + zip_strerror(m_zip) + ")";
        return std::nullopt;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            why = std::string("it cannot be unpacked (") + zip_file_strerror(file) + ")";
            zip_fclose(file);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (data.size() + static_cast<std::size_t>(n) > bound) {
            why = "it unpacks to more than " + std::to_string(bound >> 20) + " MB";
            zip_fclose(file);
            return std::nullopt;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    zip_fclose(file);
    return data;
}

std::int64_t ZipReader::index(const std::string& name) const {
    const zip_int64_t exact = zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_RAW);
    return exact >= 0 ? exact : zip_name_locate(m_zip, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
}

} // namespace folidex
