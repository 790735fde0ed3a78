#include "books/DatabaseKind.h"

#include "core/Bytes.h"
#include "core/Error.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace folidex {

namespace {

// Books first, then the handheld's own databases by creator, then what the type alone tells.
constexpr std::array kKinds{
    KnownDatabaseKind{"TEXt", "REAd", "a DOC book", BookFormat::Doc},
    KnownDatabaseKind{"TEXt", "TlDc", "a TealDoc book", BookFormat::Doc},
    KnownDatabaseKind{"zTXT", "GPlm", "a zTXT book", BookFormat::Ztxt},
    KnownDatabaseKind{"PNRd", "PPrs", "an eReader book", BookFormat::Ereader},
    KnownDatabaseKind{"Data", "Plkr", "a Plucker book", BookFormat::Plucker},
    KnownDatabaseKind{"ToGo", "ToGo", "an iSilo book"},
    KnownDatabaseKind{"SDoc", "SilX", "an iSilo book"},
    KnownDatabaseKind{"BOOK", "MOBI", "a MOBI book", BookFormat::Mobi},
    KnownDatabaseKind{"BDOC", "WrdS", "a WordSmith document"},
    KnownDatabaseKind{"File", "Zerk", "a stored file"},
    KnownDatabaseKind{"DATA", "addr", "an address book database"},
    KnownDatabaseKind{"DATA", "PAdd", "an address book database"},
    KnownDatabaseKind{"DATA", "date", "a date book database"},
    KnownDatabaseKind{"DATA", "PDat", "a date book database"},
    KnownDatabaseKind{"DATA", "memo", "a memo database"},
    KnownDatabaseKind{"DATA", "PMem", "a memo database"},
    KnownDatabaseKind{"DATA", "todo", "a to-do database"},
    KnownDatabaseKind{"DATA", "PTod", "a to-do database"},
    KnownDatabaseKind{"appl", "", "a Palm application"},
    KnownDatabaseKind{"panl", "", "a Palm preferences panel"},
    KnownDatabaseKind{"libr", "", "a Palm shared library"},
    KnownDatabaseKind{"HACK", "", "a Palm system extension"},
    KnownDatabaseKind{"extn", "", "a Palm system extension"},
    KnownDatabaseKind{"ovly", "", "a Palm application overlay"},
    KnownDatabaseKind{"", "lnch", "a launcher database"},
    KnownDatabaseKind{"", "psys", "a Palm OS system database"},
    KnownDatabaseKind{"sprf", "", "a Palm OS system database"},
    KnownDatabaseKind{"pref", "", "a Palm OS system database"},
};

bool matches(std::string_view code, std::string_view actual) {
    return code.empty() || code == actual;
}

// A code's four bytes as text: printable ASCII as it is, every other byte as \xNN.
std::string shownCode(std::string_view code) {
    std::string shown;
    for (const char ch : code) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            shown.push_back(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            shown += buf;
        }
    }
    return shown;
}

constexpr std::size_t kHeadNeeded = HeaderField::Creator + 4;

std::string_view typeOf(std::string_view head) {
    return head.substr(HeaderField::Type, 4);
}
std::string_view creatorOf(std::string_view head) {
    return head.substr(HeaderField::Creator, 4);
}

// The kinds whose books may be encrypted, and what in record 0 says that one is.
struct EncryptedKind {
    std::string_view type;
    std::string_view creator;
    std::string_view name;
    bool (*encrypted)(const ByteReader& record0);
};

// MobiPocket's record 0 is a DOC header whose word at 12 (a DOC book's reading position) is the
// encryption type, followed by the MOBI header: 0 no encryption, 1 and 2 MobiPocket's two schemes.
bool mobiEncrypted(const ByteReader& r) {
    return r.has(12, 2) && r.u16(12) != 0;
}
bool docMobiEncrypted(const ByteReader& r) {
    return r.has(16, 4) && r.bytes(16, 4) == "MOBI" && mobiEncrypted(r);
}
// eReader's record 0 starts with its version: 2, 4 and 10 are open books, values above 255 DRM ones.
// A record 0 shorter than the header's fixed part is no header at all, so it says nothing of DRM.
bool eReaderEncrypted(const ByteReader& r) {
    return r.has(0, 16) && r.u16(0) > 255;
}

constexpr EncryptedKind kEncryptedKinds[] = {
    {"TEXt", "REAd", "an encrypted MobiPocket book", docMobiEncrypted},
    {"BOOK", "MOBI", "an encrypted MobiPocket book", mobiEncrypted},
    {"PNRd", "PPrs", "an encrypted eReader book", eReaderEncrypted},
};

} // namespace

std::string_view encryptedBookKind(std::string_view head, std::string_view record0) {
    if (head.size() < kHeadNeeded)
        return {};
    const ByteReader r(record0);
    for (const EncryptedKind& kind : kEncryptedKinds)
        if (typeOf(head) == kind.type && creatorOf(head) == kind.creator && kind.encrypted(r))
            return kind.name;
    return {};
}

std::string_view encryptedBookKindOfFile(const InputFile& file) {
    // Record 0 runs from its entry's offset to record 1's, or to the end of the file.
    const Bytes head = file.read(0, kRecordListOffset + 2 * RecordEntry::Size);
    if (head.size() < kRecordListOffset + RecordEntry::Size)
        return {};
    const ByteReader r(head);
    const std::uint16_t count = r.u16(HeaderField::RecordCount);
    if (count == 0 || (r.u16(HeaderField::Attributes) & AttrResourceDatabase) != 0)
        return {};
    const std::uint64_t start = r.u32(kRecordListOffset);
    std::uint64_t end = file.size();
    if (count > 1 && r.has(kRecordListOffset + RecordEntry::Size, 4))
        end = std::min<std::uint64_t>(end, r.u32(kRecordListOffset + RecordEntry::Size));
    if (start >= end)
        return {};
    return encryptedBookKind(
        head, file.read(start, static_cast<std::size_t>(std::min<std::uint64_t>(end - start, kRecord0Probe))));
}

void refuseEncryptedBook(const InputFile& file) {
    if (const std::string_view kind = encryptedBookKindOfFile(file); !kind.empty())
        throw Error("\"" + file.path() + "\" is " + std::string(kind) + "; Folidex cannot read it");
}

std::string kindLabel(std::string_view kindName) {
    kindName.remove_prefix(kindName.find(' ') + 1);
    return std::string(kindName);
}

std::span<const KnownDatabaseKind> knownDatabaseKinds() {
    return kKinds;
}

const KnownDatabaseKind* knownDatabaseKind(std::string_view type, std::string_view creator) {
    for (const KnownDatabaseKind& kind : kKinds)
        if (matches(kind.type, type) && matches(kind.creator, creator))
            return &kind;
    return nullptr;
}

std::string databaseKindName(std::string_view type, std::string_view creator) {
    if (const KnownDatabaseKind* kind = knownDatabaseKind(type, creator))
        return std::string(kind->name);
    return "a Palm database of type \"" + shownCode(type) + "\", creator \"" + shownCode(creator) + "\"";
}

std::string databaseKindName(std::string_view head) {
    if (head.size() < kHeadNeeded)
        return "not a Palm database";
    return databaseKindName(typeOf(head), creatorOf(head));
}

std::string databaseKindLabel(std::string_view type, std::string_view creator) {
    const KnownDatabaseKind* kind = knownDatabaseKind(type, creator);
    return kind ? kindLabel(kind->name) : std::string("unknown");
}

BookFormat bookFormat(std::string_view head) {
    if (head.size() < kHeadNeeded)
        return BookFormat::None;
    const KnownDatabaseKind* kind = knownDatabaseKind(typeOf(head), creatorOf(head));
    return kind ? kind->format : BookFormat::None;
}

std::size_t bookHeaderSize(BookFormat format) {
    switch (format) {
    case BookFormat::Doc:
        return kDocHeaderNeeded;
    case BookFormat::Ztxt:
        return kZtxtHeaderFields;
    case BookFormat::Ereader: // their readers say what their record 0 lacks
    case BookFormat::Plucker:
    case BookFormat::Mobi:
    case BookFormat::None:
        break;
    }
    return 0;
}

std::string readableBookKinds() {
    // Each kind read once, by its label without " book": "DOC", "TealDoc", ...
    std::vector<std::string> names;
    for (const KnownDatabaseKind& kind : kKinds) {
        if (kind.format == BookFormat::None)
            continue;
        std::string name(kind.name.substr(kind.name.find(' ') + 1));
        if (name.ends_with(" book"))
            name.resize(name.size() - 5);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text + " books";
}

OpenTask openTask(std::string_view head) {
    if (bookFormat(head) != BookFormat::None)
        return OpenTask::Retrieval;
    if (databaseKind(head) == DatabaseKind::StoredFile)
        return OpenTask::FileRetrieval;
    return OpenTask::Header;
}

DatabaseKind databaseKindOfFile(const std::string& path) noexcept {
    try {
        const Bytes head = InputFile(path).read(0, DatabaseHeader::Size);
        return head.size() < DatabaseHeader::Size ? DatabaseKind::NotDatabase : databaseKind(head);
    } catch (const std::exception&) {
        return DatabaseKind::NotDatabase; // unreadable, or no regular file: the header page says why
    }
}

OpenTask openTaskOfFile(const std::string& path) noexcept {
    try {
        const Bytes head = InputFile(path).read(0, DatabaseHeader::Size);
        return head.size() < DatabaseHeader::Size ? OpenTask::Header : openTask(head);
    } catch (const std::exception&) {
        return OpenTask::Header;
    }
}

} // namespace folidex
