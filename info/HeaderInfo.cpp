#include "info/HeaderInfo.h"

#include "books/DatabaseKind.h"
#include "core/ByteText.h"
#include "core/Bytes.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/LockedFile.h"
#include "task/TaskOutputs.h"
#include "task/TaskRun.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace folidex {

namespace {

constexpr std::size_t kHeaderSize = DatabaseHeader::Size;

std::string dayText(const CalendarDate& d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// The header and record list of the database in file, and what is wrong with them; throws
// FormatError naming the file when it is too short to hold a header.
template <class File> Bytes checkedHead(const std::string& path, const File& file, DatabaseFault& fault) {
    Bytes head = readDatabaseHead(file);
    fault = databaseFault(head, file.size(), bookHeaderSize(bookFormat(head)));
    if (head.size() < kHeaderSize)
        throw FormatError(fault.about(path));
    return head;
}

} // namespace

CalendarDate dayOfPalmDate(std::int32_t value) {
    CalendarDate d = storedDateValue(value);
    d.hour = d.minute = d.second = 0;
    return d;
}

std::optional<std::int32_t> palmDateOfDay(const CalendarDate& day) {
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysInMonth(day.year, day.month))
        return std::nullopt;
    return toPalmDate({day.year, day.month, day.day, 0, 0, 0});
}

std::optional<std::int32_t> storedDateOfDay(const CalendarDate& day, DateEpoch epoch) {
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysInMonth(day.year, day.month))
        return std::nullopt;
    return storeDate(secondsFromDate({day.year, day.month, day.day, 0, 0, 0}), epoch);
}

std::optional<HeaderFields> readHeader(const std::string& path) {
    if (!fileExists(path))
        return std::nullopt;
    const InputFile file(path);
    DatabaseFault fault;
    const Bytes head = checkedHead(path, file, fault);
    const Bytes data = head.substr(0, kHeaderSize);
    const ByteReader r(data);
    HeaderFields info;
    if (fault)
        info.notWhole = fault.about(path);
    // Trimmed before the cut at the first zero byte: a name field that starts with zero bytes still
    // shows the title after them.
    info.title = std::string(untilNul(trimBlankBytes(std::string_view(data).substr(HeaderField::Name, 32))));
    info.attributes = r.u16(HeaderField::Attributes);
    info.creationDate = r.i32(HeaderField::CreationDate);
    info.modificationDate = r.i32(HeaderField::ModificationDate);
    info.backupDate = r.i32(HeaderField::BackupDate);
    info.modificationNumber = r.i32(HeaderField::ModificationNumber);
    info.type = std::string(untilNul(r.bytes(HeaderField::Type, 4)));
    info.creator = std::string(untilNul(r.bytes(HeaderField::Creator, 4)));
    const std::string_view encrypted = encryptedBookKindOfFile(file);
    info.kind = encrypted.empty() ? databaseKindLabel(r.bytes(HeaderField::Type, 4), r.bytes(HeaderField::Creator, 4))
                                  : kindLabel(encrypted);
    info.recordCount = r.u16(HeaderField::RecordCount);
    return info;
}

namespace {

void saveHeader(const std::string& path, HeaderEdit edit, const std::string& codePage) {
    const std::string where = "Cannot save the header of \"" + path + "\": ";
    for (std::optional<std::string>* text : {&edit.title, &edit.type, &edit.creator})
        if (*text)
            **text = hostToDevice(**text, codePage).text;

    // Every field is checked before a byte is written.
    std::optional<std::string> title;
    if (edit.title) {
        title = std::string(trimBlankBytes(*edit.title));
        if (title->size() > 32)
            throw Error(where + "the title is longer than 32 bytes");
    }
    const std::optional<CalendarDate>* days[3] = {&edit.creationDate, &edit.modificationDate, &edit.backupDate};
    const char* dateNames[3] = {"creation date", "modification date", "backup date"};
    // The epoch a date is written in depends on the file; whether either epoch can say it is known now.
    for (int i = 0; i < 3; ++i) {
        if (!*days[i])
            continue;
        const CalendarDate& d = **days[i];
        if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
            throw Error(where + "the " + dateNames[i] + " " + dayText(d) + " is no calendar day");
        if (!storedDateOfDay(d, DateEpoch::Unix1970))
            throw Error(where + "the " + dateNames[i] + " " + dayText(d) +
                        " cannot be stored; a database holds dates from 1970-01-01 to 2040-02-06");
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

    // Read, changed and written back under the lock, so that a second editor of the same file
    // waits and then changes what this one wrote, and neither change is lost.
    // Only a database is edited in place: anything else keeps every byte.
    const std::string ext = lowerExtension(path);
    if (ext != ".pdb" && ext != ".prc")
        throw Error(where + "only Palm databases (.pdb, .prc) are edited in place");
    LockedFile file(path);
    DatabaseFault fault;
    const Bytes head = checkedHead(path, file, fault);
    if (fault)
        throw Error(fault.about(path));
    const Bytes data = head.substr(0, kHeaderSize);
    Bytes header = data;
    if (title) {
        header.replace(0, 32, 32, '\0');
        header.replace(0, title->size(), *title);
    }
    if (edit.attributes)
        putBE(header, HeaderField::Attributes, *edit.attributes, 2);
    const std::size_t dateFields[3] = {HeaderField::CreationDate, HeaderField::ModificationDate,
                                       HeaderField::BackupDate};
    const ByteReader stored(data);
    const bool palmEpoch = storedDateEpoch(stored.i32(HeaderField::CreationDate)) == DateEpoch::Palm1904 ||
                           storedDateEpoch(stored.i32(HeaderField::ModificationDate)) == DateEpoch::Palm1904;
    for (int i = 0; i < 3; ++i)
        if (*days[i])
            putBE(header, dateFields[i],
                  *storedDateOfDay(**days[i], palmEpoch ? DateEpoch::Palm1904 : DateEpoch::Unix1970), 4);
    if (modNumber)
        putBE(header, HeaderField::ModificationNumber, *modNumber, 4);
    if (edit.type)
        header.replace(HeaderField::Type, 4, DatabaseHeader::code(*edit.type).data(), 4);
    if (edit.creator)
        header.replace(HeaderField::Creator, 4, DatabaseHeader::code(*edit.creator).data(), 4);

    // Only the span of bytes that differ is written, in one write at its place.
    std::size_t first = 0;
    while (first < kHeaderSize && header[first] == data[first])
        ++first;
    if (first < kHeaderSize) {
        std::size_t last = kHeaderSize;
        while (header[last - 1] == data[last - 1])
            --last;
        file.write(first, std::string_view(header).substr(first, last - first));
    }
}

} // namespace

TaskReport writeHeader(const HeaderWriteRequest& request, TaskHost& host) {
    TaskRun run(host, request.setup, {request.path});
    if (!fileExists(request.path)) {
        run.skipped(request.path, SkipReason::Missing, {});
        return run.finish();
    }
    run.entry(request.path, [&] {
        saveHeader(request.path, request.edit, deviceCodePage(request.setup.codePage));
        run.written(request.path, request.path);
    });
    return run.finish(Prompt{MsgHeaderSaved, PromptKind::Information, {}});
}

} // namespace folidex
