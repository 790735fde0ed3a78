#pragma once
// What kind of Palm database a file is, told by the type and creator in its header: the one table of
// the kinds this program knows by name. The header page, info and dump name a database by it, the
// retrieval says which books it reads and which it passes over, and a database the desktop opens
// with the program goes to the task that handles its kind.
#include "core/PalmDatabase.h"

#include <span>
#include <string>
#include <string_view>

namespace folidex {

class InputFile;

// How the retrieval reads a kind of book; None for every database it does not read.
enum class BookFormat {
    None,
    Doc,     // DOC records: plain or compressed text records, bookmark records after them
    Ztxt,    // zlib-compressed text records, a bookmark record and annotation records
    Ereader, // the Palm Markup Language's text, pictures, notes and a chapter index
    Plucker, // pages of text with links, pictures as Palm bitmaps, a metadata record
    Mobi,    // MobiPocket's HTML, pictures and contents
};

// The task a database of a kind goes to when the desktop opens it with the program.
enum class OpenTask {
    Retrieval,     // a book the retrieval reads
    FileRetrieval, // a file stored by the storage task
    Header,        // any other database
};

struct KnownDatabaseKind {
    std::string_view type;    // four characters; empty: any type (the creator tells)
    std::string_view creator; // four characters; empty: any creator (the type tells)
    std::string_view name;    // "an eReader book": fit to follow "is"
    BookFormat format = BookFormat::None;
};

// Every kind known, most particular first: a row with both codes comes before the rows with one.
std::span<const KnownDatabaseKind> knownDatabaseKinds();

// The first row that the type and creator match; null for a kind the table does not know.
const KnownDatabaseKind* knownDatabaseKind(std::string_view type, std::string_view creator);

// The kind of a database as a phrase that follows "is": the table's name, or for an unknown kind
// "a Palm database of type "XXXX", creator "YYYY"" with each code's bytes shown printable.
std::string databaseKindName(std::string_view type, std::string_view creator);
// The same from a header's first bytes (68 of them are enough); "not a Palm database" for fewer.
std::string databaseKindName(std::string_view head);

// The kind as a label beside the header's fields: the table's name without its article ("eReader
// book"), or "unknown" (the type and creator then say what there is to say).
std::string databaseKindLabel(std::string_view type, std::string_view creator);

// Books whose text is encrypted, told by the first bytes of their record 0 (kRecord0Probe of them):
// a DOC book that is MobiPocket's (its record 0 goes on past the DOC header with "MOBI" at offset 16)
// and a MOBI book whose encryption type (offset 12) is not 0, an eReader book whose version (offset
// 0, in a record 0 of at least the header's 16 fixed bytes) is above 255, as DRM-protected books
// have. No reader takes them: each refuses them by name.
constexpr std::size_t kRecord0Probe = 20;

// The encrypted kind a book is ("an encrypted MobiPocket book", "an encrypted eReader book"), by its
// header's first bytes (68 of them are enough) and the first bytes of its record 0 (up to
// kRecord0Probe, fewer where the record is shorter); "" when its text is not encrypted.
std::string_view encryptedBookKind(std::string_view head, std::string_view record0);
// The same for the database in file, whose record 0 is read (kRecord0Probe bytes at most). Throws
// Error naming the file when it cannot be read.
std::string_view encryptedBookKindOfFile(const InputFile& file);
// Throws Error ""path" is an encrypted MobiPocket book; Folidex cannot read it" when the database in
// file is an encrypted book: what every reader of books does before it reads one.
void refuseEncryptedBook(const InputFile& file);

// A kind's name as a label beside the header's fields: without its article ("encrypted MobiPocket
// book").
std::string kindLabel(std::string_view kindName);

// The book format the retrieval reads the database in, by its header's first bytes.
BookFormat bookFormat(std::string_view head);

// The fields of a zTXT header that a book must hold in its record 0.
constexpr std::size_t kZtxtHeaderFields = 20;
// What a DOC book's reader takes from its record 0: the DocHeader's compression word (the rest of
// the DocHeader, when there, only helps).
constexpr std::size_t kDocHeaderNeeded = 2;

// What a book of the format needs in its record 0 (DOC: kDocHeaderNeeded, zTXT: kZtxtHeaderFields):
// what databaseFault asks of record 0 before the book is read or its header taken for a book's; 0
// for BookFormat::None.
std::size_t bookHeaderSize(BookFormat format);

// What the retrieval reads, for its refusal of every other database: "DOC, TealDoc, zTXT and eReader
// books", from the table.
std::string readableBookKinds();

// The task a database goes to by its header's first bytes.
OpenTask openTask(std::string_view head);

// Reads only the header; NotDatabase for a file that cannot be read or is too short. Never throws.
DatabaseKind databaseKindOfFile(const std::string& path) noexcept;

// The task the file at path goes to when the desktop opens it with the program; Header for a file
// that cannot be read or is too short (the header page then says why). Never throws.
OpenTask openTaskOfFile(const std::string& path) noexcept;

} // namespace folidex
