#pragma once
// Database merge: the records of every ".pdb" and ".prc" entry, in list order, become the records of
// one new database. Records are copied byte for byte, not interpreted.
#include "core/Bytes.h"
#include "task/Task.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

constexpr std::uint8_t kMergeRecordAttributes = 0x40;

struct MergeOptions {
    std::string outputName = "Package.pdb"; // used as typed
    bool newTitle = false;                  // false: the first input's name field
    std::string title = "Untitled";         // desktop text, turned into the device code page's bytes
    // Each false: that code of the first input.
    bool newType = false;
    bool newCreator = false;
    std::string type = "TEXt";
    std::string creator = "REAd";
    // IntoFolder: folder ("" is the current directory). PalmDesktopUser: queued; without users it
    // acts as IntoFolder.
    Destination destination{DestinationKind::IntoFolder, {}, -1};
    DateEpoch dateEpoch = DateEpoch::Unix1970; // the epoch the database's dates count from
    bool operator==(const MergeOptions&) const = default;
};

struct MergeRequest {
    std::vector<std::string> sources;
    MergeOptions options;
    TaskSetup setup;
};

// The whole task: an empty list does nothing at all; the codes are checked and every input read
// before anything is written; entries that are not ".pdb" or ".prc" are skipped; an output that is
// one of the list's entries is refused; the output is written whole, replacing an existing file only
// when it is a merged database (holdsMergedDatabase) or the host confirms it, or staged privately and
// queued. The closing question says the merge is complete.
TaskReport mergeDatabases(const MergeRequest& request, TaskHost& host);

// True when the file at path is laid out as a merge writes a database: every record entry carries
// the attribute byte 0x40 and its own position plus one as unique ID (a database with no records is
// its header alone). Someone's book or any other database is not; a file that cannot be read is not.
bool holdsMergedDatabase(const std::string& path);

// A type or creator code as the header holds it: its bytes, zero bytes after a shorter one. Throws
// Error when the code is longer than four bytes (what names the field in the message).
std::array<char, 4> mergeCode(std::string_view code, std::string_view what);

// Called after each record of the second pass with the records done and the total.
using MergeProgress = std::function<void(std::size_t done, std::size_t total)>;

// One input of a merge as it is read: the start of the file that holds its header and record list
// (or more of it), the file's size, and its name for messages.
struct MergeInput {
    std::string_view head;
    std::uint64_t size = 0;
    std::string name;
};

// The merged database without its data areas: the header and record list, and for each input where
// its data area starts; the rest of each input from there on follows, in order. The same checks and
// errors as mergeDatabaseBytes.
struct MergeLayout {
    Bytes head;
    std::vector<std::uint64_t> dataStarts;
};
MergeLayout mergeLayout(const std::vector<MergeInput>& inputs, const MergeOptions& options, std::int32_t runDate,
                        const MergeProgress& progress = {});
// Throws the Error, naming the input, that mergeLayout would throw for this input on its own.
void checkMergeInput(const MergeInput& input);

// The merged database of the inputs' bytes (names are for messages; options.title is taken as the
// bytes of the name field, which mergeDatabases makes of the desktop title). The first input, whose name
// field and codes are taken when asked, is the first that holds records (or the last when none
// does). Throws Error naming the input when one is no database (shorter than its header or its
// record list), is a resource database (its records are laid out otherwise) or lists a record outside
// its data, and when the total does not fit the record count.
Bytes mergeDatabaseBytes(const std::vector<std::string_view>& inputs, const std::vector<std::string>& names,
                         const MergeOptions& options, std::int32_t runDate, const MergeProgress& progress = {});

} // namespace folidex
