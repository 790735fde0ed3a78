#pragma once
// The header page of the View task as an engine model: read the shown fields of a database header,
// and write the edited ones back in place, leaving every other byte of the file as it was.
//
// Shown and saved: the name (offset 0, 32 bytes), the attribute word (32), the creation, modification
// and backup dates (36, 40, 44), the modification number (48), the type (60) and the creator (64).
// Shown only: the number of records (76). Never touched: the version, the info offsets, the unique-ID
// seed, the next record list, the record list and the data.
//
// Saving checks every field first and writes nothing when one is wrong, so a header is never left half
// saved. The bytes that change are written in one write at their place in the existing file (the file
// keeps its identity, permissions and links).
#include "core/PalmDate.h"
#include "task/Task.h"

#include <cstdint>
#include <optional>
#include <string>

namespace folidex {

// The fields as the header holds them: the title and codes are bytes of the device code page (a host
// shows them decoded, see platform/CodePage.h).
struct HeaderFields {
    std::string title; // the name field less leading and trailing bytes of code 32 or below, up to its NUL
    std::uint16_t attributes = 0;
    std::int32_t creationDate = 0; // PalmDate
    std::int32_t modificationDate = 0;
    std::int32_t backupDate = 0;
    std::int32_t modificationNumber = 0;
    std::string type;    // up to its first NUL
    std::string creator; // up to its first NUL
    std::uint16_t recordCount = 0;
    // What the type and creator say the database is, as a label ("DOC book", "eReader book",
    // "unknown"): databaseKindLabel.
    std::string kind;
    // Why the file is no whole database (databaseFault), naming it: its fields may mean nothing, and
    // writeHeader refuses it. Empty for a whole database.
    std::string notWhole;
};

// The header of the database at path; nullopt when there is no such file. Throws folidex::Error
// naming the file when it cannot be read or is shorter than a database header (78 bytes).
std::optional<HeaderFields> readHeader(const std::string& path);

// The fields to write; an empty optional leaves its bytes alone. The title and codes are desktop text,
// turned into bytes of the request's device code page before they are counted.
struct HeaderEdit {
    std::optional<std::string> title; // trimmed like the shown title; at most 32 bytes
    std::optional<std::uint16_t> attributes;
    std::optional<CalendarDate> creationDate; // a calendar day, saved as 00:00 of that day
    std::optional<CalendarDate> modificationDate;
    std::optional<CalendarDate> backupDate;
    std::optional<std::string> modificationNumber; // the text as typed: a whole number, -2147483648 to 2147483647
    std::optional<std::string> type;               // at most 4 bytes; a shorter code is padded with NUL bytes
    std::optional<std::string> creator;
};

struct HeaderWriteRequest {
    std::string path;
    HeaderEdit edit;
    TaskSetup setup;
};

// Writes the edit into the header of the database at path; the closing notice says it is saved.
// Skipped, with nothing shown, when there is no such file. Fails with an error naming the file, and
// the field when one is wrong, with nothing written: for a file that cannot be read or written, one
// whose name does not end in ".pdb" or ".prc" (any letter case), one that is no whole database
// (databaseFault: too short, its record list or a record outside the file), an empty or non-numeric modification
// number, a title over 32 bytes, a code over 4 bytes, or a date that is no calendar day or lies
// outside 1970-01-01 to 2040-02-06. A date is written in the epoch the file already uses (the 1904
// one when its creation or modification date is stored so), so that a book reads right in the
// readers it was made for.
TaskReport writeHeader(const HeaderWriteRequest& request, TaskHost& host);

// The calendar day of a stored date field (its time of day dropped), in the field's own epoch: a
// value with its top bit set counts from 1904 (see storedDateEpoch), any other is a PalmDate.
CalendarDate dayOfPalmDate(std::int32_t value);
// The PalmDate of 00:00 of a calendar day; nullopt when the day does not exist or lies outside
// 1901-12-14 to 2038-01-19, the days whose midnight fits the signed 32-bit count.
std::optional<std::int32_t> palmDateOfDay(const CalendarDate& day);
// The field that stores 00:00 of a calendar day so that it reads back as that day: in the epoch
// given where it can, else in the other (storeDate); nullopt for a day that does not exist or that
// neither epoch can say (before 1970-01-01, after 2040-02-06).
std::optional<std::int32_t> storedDateOfDay(const CalendarDate& day, DateEpoch epoch);

} // namespace folidex
