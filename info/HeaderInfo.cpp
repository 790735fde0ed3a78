#include "info/HeaderInfo.h"

#include "core/Bytes.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

namespace folidex {

namespace {

constexpr std::size_t kHeaderSize = 78;

std::string_view untilNul(std::string_view s) {
    return s.substr(0, std::min(s.size(), s.find('\0')));
}

// Leading and trailing bytes of code 32 or below removed (spaces, NULs, control characters).
std::string_view trimLow(std::string_view s) {
    auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && low(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && low(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string dayText(const CalendarDate& d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

Bytes readHeaderBytes(const std::string& path) {
    Bytes data = readFile(path);
    if (data.size() < kHeaderSize)
        throw FormatError("\"" + path + "\" is not a Palm database: it is shorter than a database header (" +
                          std::to_string(data.size()) + " bytes)");
    return data;
}

} // namespace

CalendarDate dayOfPalmDate(std::int32_t value) {
    CalendarDate d = fromPalmDate(value);
    d.hour = d.minute = d.second = 0;
    return d;
}

std::optional<std::int32_t> palmDateOfDay(const CalendarDate& day) {
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysInMonth(day.year, day.month))
        return std::nullopt;
    return toPalmDate({day.year, day.month, day.day, 0, 0, 0});
}

std::optional<PdbInfo> GetPDBInfo(const std::string& path) {
    if (!fileExists(path))
        return std::nullopt;
    const Bytes data = readHeaderBytes(path);
    const ByteReader r(data);
    PdbInfo info;
    info.title = std::string(untilNul(trimLow(std::string_view(data).substr(0, 32))));
    info.attributes = r.u16(32);
    info.creationDate = r.i32(36);
    info.modificationDate = r.i32(40);
    info.backupDate = r.i32(44);
    info.modificationNumber = r.i32(48);
    info.type = std::string(untilNul(r.bytes(60, 4)));
    info.creator = std::string(untilNul(r.bytes(64, 4)));
    info.recordCount = r.u16(76);
    return info;
}

bool SavePDBInfo(const std::string& path, const HeaderEdit& edit, TaskHost& host) {
    if (!fileExists(path))
        return false;
    const std::string where = "Cannot save the header of \"" + path + "\": ";

    // Every field is checked before a byte is written.
    std::optional<std::string> title;
    if (edit.title) {
        title = std::string(trimLow(*edit.title));
        if (title->size() > 32)
            throw Error(where + "the title is longer than 32 bytes");
    }
    std::optional<std::int32_t> dates[3];
    const std::optional<CalendarDate>* days[3] = {&edit.creationDate, &edit.modificationDate, &edit.backupDate};
    const char* dateNames[3] = {"creation date", "modification date", "backup date"};
    for (int i = 0; i < 3; ++i) {
        if (!*days[i])
            continue;
        const CalendarDate& d = **days[i];
        if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
            throw Error(where + "the " + dateNames[i] + " " + dayText(d) + " is no calendar day");
        dates[i] = palmDateOfDay(d);
        if (!dates[i])
            throw Error(where + "the " + dateNames[i] + " " + dayText(d) +
                        " cannot be stored; a database holds dates from 1901-12-14 to 2038-01-19");
    }
    std::optional<std::int32_t> modNumber;
    if (edit.modificationNumber) {
        const std::string_view text = *edit.modificationNumber;
        if (text.empty())
            throw Error(where + "the modification number is empty");
        std::int32_t n = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, n);
        if (ec == std::errc::result_out_of_range)
            throw Error(where + "the modification number " + std::string(text) +
                        " is outside -2147483648 to 2147483647");
        if (ec != std::errc() || ptr != end)
            throw Error(where + "the modification number \"" + std::string(text) + "\" is not a whole number");
        modNumber = n;
    }
    for (const auto* code : {&edit.type, &edit.creator})
        if (*code && (*code)->size() > 4)
            throw Error(where + "the " + (code == &edit.type ? "type" : "creator") + " \"" + **code +
                        "\" is longer than four characters");

    const Bytes data = readHeaderBytes(path);
    Bytes header = data.substr(0, kHeaderSize);
    if (title) {
        header.replace(0, 32, 32, '\0');
        header.replace(0, title->size(), *title);
    }
    if (edit.attributes)
        putBE(header, 32, *edit.attributes, 2);
    for (int i = 0; i < 3; ++i)
        if (dates[i])
            putBE(header, 36 + 4 * static_cast<std::size_t>(i), *dates[i], 4);
    if (modNumber)
        putBE(header, 48, *modNumber, 4);
    if (edit.type)
        header.replace(60, 4, DatabaseHeader::code(*edit.type).data(), 4);
    if (edit.creator)
        header.replace(64, 4, DatabaseHeader::code(*edit.creator).data(), 4);

    // Only the span of bytes that differ is written, in one write at its place.
    std::size_t first = 0;
    while (first < kHeaderSize && header[first] == data[first])
        ++first;
    if (first < kHeaderSize) {
        std::size_t last = kHeaderSize;
        while (header[last - 1] == data[last - 1])
            --last;
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!out)
            throw Error("Cannot write file \"" + path + "\": it cannot be opened for writing");
        out.seekp(static_cast<std::streamoff>(first));
        out.write(header.data() + first, static_cast<std::streamsize>(last - first));
        out.flush();
        if (!out)
            throw Error("Cannot write file \"" + path + "\": the header could not be written");
    }
    host.message(MsgHeaderSaved, BoxKind::Information);
    return true;
}

} // namespace folidex
