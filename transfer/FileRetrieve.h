#pragma once
// Binary file retrieval: the stored file of each storage database ("FileZerk") written back whole
// into a target directory under the name kept in the database.
#include "core/TaskHost.h"
#include "transfer/Retrieve.h"
#include "transfer/TransferBatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// True when the 8 bytes at offset 60 are "FileZerk".
bool IsStorageDatabase(std::string_view file);

// The name kept in a storage database: the 32-byte name field up to its first zero byte, bytes 0x20
// and below trimmed from both ends (not yet made safe as a file name).
std::string StoredFileName(std::string_view file);

// The stored file: every byte from record 0's offset to the end of the database; empty when that
// offset lies at or beyond the end, or the file is too short to hold it.
std::string_view StoredFile(std::string_view file);

struct FileRetrieveOptions {
    std::string ToFileDir; // the target directory; a separator is added when it has none
    EntryFailed onEntryFailed;
};

struct FileRetrieveResult {
    bool clearList = false; // the answer to the closing question
    std::string ToFileDir;  // the directory text as the batch left it (with its final separator)
};

// The file retrieval batch: nothing at all for an empty list; else every ".pdb" entry (any letter
// case) that exists is read; a storage database is written out (its name first shown through
// host.notice), any other database gets MessageList entry 4. Progress moves by 1000 div (entries)
// for each database looked at, shows 1000 at the end, then the closing question (entry 0).
FileRetrieveResult BtnC2Click(const std::vector<std::string>& SourceList, const FileRetrieveOptions& options,
                              TaskHost& host);

} // namespace folidex
