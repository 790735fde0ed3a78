// folidex-cli dump FILE: the header fields and the kind they name, the record list and, for a DOC or
// TealDoc book, its DocHeader and which records hold its text and its bookmarks; for a zTXT book, its
// header; for every book the retrieval reads, what its reader finds in it.
#include "books/BookReaders.h"
#include "books/DatabaseKind.h"
#include "books/ZtxtBook.h"
#include "cli/Cli.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "core/PalmDate.h"
#include "platform/CodePage.h"
#include "platform/InputFile.h"
#include "task/TaskOutputs.h"
#include "transfer/BookExport.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace folidex::cli {

namespace {

// Filled while the command line is parsed and read by the command's callback afterwards.
struct DumpOptions {
    std::string file;
    std::string codePage;
};

// Works on raw bytes, with no decoding: CP1252 "Café" gives Caf\xE9. The backslash is escaped too,
// as \x5C, so that an escape in the output cannot be confused with the same characters in the
// data.
std::string printable(std::string_view bytes) {
    std::string s;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            s.push_back(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s;
}

// The date a field stands for, in its own epoch, with the number stored.
std::string dateText(std::int32_t v) {
    // The 1904 form prints the field unsigned, because such numbers pass 2^31: the bits B0000000
    // arrive as -1342177280 and print as 2952790016. The other form prints it signed.
    const CalendarDate d = storedDateValue(v);
    char buf[96];
    if (storedDateEpoch(v) == DateEpoch::Palm1904)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d (%u, since 1904)", d.year, d.month, d.day, d.hour,
                      d.minute, d.second, static_cast<std::uint32_t>(v));
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d (%d)", d.year, d.month, d.day, d.hour, d.minute,
                      d.second, v);
    return buf;
}

// digits is the least width, filled with zeros: hex(8, 4) gives 0x0008. A longer value is printed
// whole.
std::string hex(std::uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// What a reader hands on of a book, counted as it comes.
struct BookOutline final : RichBookSink {
    BookDescription description;
    std::size_t chapters = 0;
    std::size_t titled = 0;
    std::size_t pictures = 0;
    std::size_t notes = 0;
    std::size_t entries = 0;
    void describe(const BookDescription& d) override { description = d; }
    void chapter(RichChapter c) override {
        ++chapters;
        titled += !c.title.empty();
    }
    void picture(RichPicture) override { ++pictures; }
    void finish(std::vector<RichNote> n, std::vector<NavigationEntry> navigation) override {
        notes = n.size();
        entries = navigation.empty() ? titled : navigation.size();
    }
};

// The largest database whose book dump reads: reading takes memory in proportion to the book, and the
// rest of dump none, whatever the file's size. A larger book is named and left to extract.
constexpr std::uint64_t kDumpBookMost = std::uint64_t{64} << 20;

void dumpBook(const std::string& path, std::uint64_t size, const BookKindReader& reader, const std::string& codePage,
              std::ostream& out) {
    if (size > kDumpBookMost) {
        out << "Book:               not read: the database is " << (size >> 20)
            << " MB, and dump reads books of at most " << (kDumpBookMost >> 20) << " MB (extract reads it)\n";
        return;
    }
    BookReading reading;
    reading.codePage = codePage;
    BookOutline book;
    try {
        readRichBook(reader, InputFile(path), reading, book);
    } catch (const FormatError& e) {
        out << "Book:               cannot be read: " << e.what() << '\n';
        return;
    }
    out << "Book:               \"" << book.description.title << '"';
    if (!book.description.author.empty())
        out << " by " << book.description.author;
    out << ", language " << book.description.language << '\n';
    out << "  Chapters:         " << book.chapters << " (" << book.titled << " with a title)\n";
    out << "  Contents entries: " << book.entries << '\n';
    out << "  Pictures:         " << book.pictures << '\n';
    out << "  Notes:            " << book.notes << '\n';
}

// A file that is no whole database (or no whole book of its kind) fails, saying what keeps it from
// being one, once what it holds is shown where it has a header. Only the header, the record list,
// the start of record 0 and the bookmark records are read, whatever the file's size; the book itself
// only up to kDumpBookMost.
void dump(const std::string& path, const std::string& codePage, std::ostream& out) {
    const InputFile file(path);
    const Bytes head = readDatabaseHead(file);
    const BookFormat format = bookFormat(head);
    const DatabaseFault fault = databaseFault(head, file.size(), bookHeaderSize(format));
    if (head.size() < DatabaseHeader::Size)
        throw folidex::Error(fault.about(path));
    // The head holds the whole record list, or the whole file where it ends inside the list.
    const PalmDatabaseView list(head);
    const DatabaseHeader& h = list.header();
    const std::size_t count = list.recordCount();
    const auto span = [&](std::size_t i) { return recordSpan(list.entries(), i, file.size()); };
    const auto readRecord = [&](std::size_t i, std::size_t most) {
        const RecordSpan s = span(i);
        return file.read(s.offset, static_cast<std::size_t>(std::min<std::uint64_t>(s.length, most)));
    };
    // More than any header of record 0 that is shown or looked at.
    const Bytes record0 = count > 0 ? readRecord(0, 64) : Bytes();

    out << "File:               " << path << " (" << file.size() << " bytes)\n";
    // The name decoded from the device code page, and its bytes as well when they are not plain ASCII.
    const std::string name = h.title();
    const std::string bytes = printable(name);
    out << "Name:               \"" << shownText(name, codePage) << '"';
    if (bytes != name)
        out << " (bytes \"" << bytes << "\")";
    out << '\n';
    out << "Attributes:         " << hex(h.attributes, 4);
    for (int bit = 0; bit < 16; ++bit)
        if (h.attributes & (1u << bit))
            out << " [" << kAttributeNames[bit] << "]";
    out << '\n';
    out << "Version:            " << h.version << '\n';
    out << "Creation date:      " << dateText(h.creationDate) << '\n';
    out << "Modification date:  " << dateText(h.modificationDate) << '\n';
    out << "Backup date:        " << dateText(h.backupDate) << '\n';
    out << "Modification number: " << h.modificationNumber << '\n';
    out << "App-info offset:    " << h.appInfoOffset << '\n';
    out << "Sort-info offset:   " << h.sortInfoOffset << '\n';
    out << "Type:               \"" << printable({h.type.data(), 4}) << "\"\n";
    out << "Creator:            \"" << printable({h.creator.data(), 4}) << "\"\n";
    const std::string_view encrypted =
        count > 0 ? encryptedBookKind(head, std::string_view(record0).substr(0, kRecord0Probe)) : std::string_view();
    out << "Kind:               "
        << (encrypted.empty() ? databaseKindLabel({h.type.data(), 4}, {h.creator.data(), 4}) : kindLabel(encrypted))
        << '\n';
    out << "Unique-ID seed:     " << h.uniqueIdSeed << '\n';
    out << "Next record list:   " << h.nextRecordList << '\n';
    out << "Record count:       " << h.recordCount << '\n';
    if (!list.recordListComplete())
        out << "Warning:            the file ends inside the record list; " << count << " entries are complete\n";
    out << "Records:\n";
    out << "  index     offset  attr  unique-id    length\n";
    for (std::size_t i = 0; i < count; ++i) {
        const RecordEntry& e = list.entry(i);
        char line[96];
        std::snprintf(line, sizeof line, "  %5zu %10u  0x%02X   0x%06X %9llu\n", i, e.offset, e.attributes, e.uniqueId,
                      static_cast<unsigned long long>(span(i).length));
        out << line;
    }
    if (format == BookFormat::Ztxt && count > 0) {
        if (const auto z = parseZtxtHeader(record0)) {
            out << "zTXT header:\n";
            out << "  Version:            " << (z->version >> 8) << '.' << (z->version & 0xFF) << '\n';
            out << "  Text records:       " << z->textRecords << '\n';
            out << "  Text length:        " << z->textLength << '\n';
            out << "  Record size:        " << z->recordSize << '\n';
            out << "  Bookmarks:          " << z->bookmarkCount << " in record " << z->bookmarkRecord << '\n';
            out << "  Annotations:        " << z->annotationCount << ", titles in record " << z->annotationRecord
                << '\n';
            out << "  Random access:      " << ((z->flags & 1) ? "yes" : "no") << '\n';
        } else {
            out << "zTXT header:        record 0 is shorter than 20 bytes\n";
        }
    }
    if (format == BookFormat::Doc && count > 0) {
        if (const auto doc = parseDocHeader(record0)) {
            out << "DocHeader:\n";
            out << "  Compression:        " << doc->compression
                << (doc->compression == 2 ? " (compressed)" : " (plain)") << '\n';
            out << "  Spare:              " << doc->spare << '\n';
            out << "  Text length:        " << doc->textLength << '\n';
            out << "  Text record count:  " << doc->recordCount << '\n';
            out << "  Text record size:   " << doc->recordSize << '\n';
            out << "  Position:           " << doc->position << '\n';
            const std::size_t text = docTextRecords(count, doc->recordCount);
            out << "Text records:       " << (text == 0 ? std::string("none") : "1 to " + std::to_string(text)) << '\n';
            // The records after the text that hold a bookmark each, read one by one.
            std::vector<std::pair<std::size_t, Bookmark>> marks;
            for (std::size_t i = text + 1; i < count; ++i)
                if (span(i).length == kDocBookmarkRecordSize)
                    if (std::optional<Bookmark> mark = docBookmark(readRecord(i, kDocBookmarkRecordSize)))
                        marks.emplace_back(i, std::move(*mark));
            if (!marks.empty()) {
                out << "Bookmarks:          " << marks.size() << " records after the text\n";
                out << "  record     offset  name\n";
                for (const auto& [record, m] : marks) {
                    char line[40];
                    std::snprintf(line, sizeof line, "  %6zu %10zu  ", record, m.offset);
                    out << line << '"' << shownText(m.name, codePage) << "\"\n";
                }
            }
            if (const std::size_t others = count - 1 - text - marks.size(); others > 0)
                out << "Other records:      " << others << " after the text, not bookmarks\n";
        } else {
            out << "DocHeader:          record 0 is shorter than 16 bytes\n";
        }
    }
    if (fault)
        throw folidex::Error(fault.about(path));
    if (const BookKindReader* reader = bookKindReader(format); reader && encrypted.empty())
        dumpBook(path, file.size(), *reader, codePage, out);
}

} // namespace

void addDumpCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto opts = std::make_shared<DumpOptions>();
    CLI::App* cmd = app.add_subcommand("dump", "Show a database's header, record list and DOC header");
    cmd->add_option("FILE", opts->file, "A Palm database (.pdb, .prc)")->required();
    addCodePageOption(cmd, opts->codePage);
    cmd->callback([opts, &streams, &status] {
        status = runOne(streams, opts->file, [&] { dump(opts->file, deviceCodePage(opts->codePage), streams.out); });
    });
}

} // namespace folidex::cli
