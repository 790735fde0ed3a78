#pragma once
// Database merge: the records of every ".pdb" and ".prc" entry, in list order, become the records of
// one new database. Records are copied byte for byte, not interpreted.
#include "core/Bytes.h"
#include "core/Install.h"
#include "core/TaskHost.h"
#include "transfer/TransferBatch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

constexpr std::uint8_t kMergeRecordAttributes = 0x40;

// A type or creator code as the header holds it: its bytes, zero bytes after a shorter one. Throws
// Error when the code is longer than four bytes (what names the field in the message).
std::array<char, 4> MergeCode(std::string_view code, std::string_view what);

enum class MergeDestination {
    MSR1, // "Auto install to" the user UList3 of install (made in the temporary directory first)
    MSR2, // "In follow directory": MSText
};

// The options of the merge pages, named after their controls.
struct MergeOptions {
    std::string MPDB = "Package.pdb"; // the output file name, used as typed
    bool MTR2 = false;                // a new title (MTText); false: the first input's name field
    std::string MTText = "Untitled";
    bool MCR2 = false; // new codes (MCT, MCC); false: the first input's
    std::string MCC = "REAd";
    std::string MCT = "TEXt";
    MergeDestination destination = MergeDestination::MSR2;
    std::string MSText;               // the output directory ("" is the current directory)
    InstallTarget* install = nullptr; // for MSR1; with no users MSR1 writes into MSText as MSR2
    int UList3 = -1;
    std::int32_t runDate = 0;
    std::string temporaryDirectory; // "" is the system's
    EntryFailed onEntryFailed;      // told about entries that are not ".pdb" or ".prc"
};

// Called after each record of the second pass with the records done and the total.
using MergeProgress = std::function<void(std::size_t done, std::size_t total)>;

// The merged database of the inputs' bytes (names are for messages). The first input, whose name
// field and codes are taken when asked, is the first that holds records (or the last when none
// does). Throws Error naming the input when one is no database (shorter than its header or its
// record list) or lists a record outside its data, and when the total does not fit the record count.
Bytes MergeDatabases(const std::vector<std::string_view>& inputs, const std::vector<std::string>& names,
                     const MergeOptions& options, const MergeProgress& progress = {});

struct MergeResult {
    bool clearList = false; // the answer to the closing question
    std::string MTText;     // the title text as the merge leaves it (trimmed)
    std::string output;     // the path written ("" when it went to the install queue)
};

// The whole task: codes checked and every input read before anything is written; an output that is
// one of the list's entries is refused; the output written whole; MessageList entry 13; then, for
// MSR1, the install (a failed install keeps the file and throws).
MergeResult MergePDB(const std::vector<std::string>& SourceList, const MergeOptions& options, TaskHost& host);

} // namespace folidex
