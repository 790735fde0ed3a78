#pragma once
// Stored files back out: the file kept in each storage database (type "File", creator "Zerk")
// written whole into a folder under the name kept in the database.
#include "task/Task.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

struct UnstoreOptions {
    std::string folder; // "" is the current directory
    bool operator==(const UnstoreOptions&) const = default;
};

struct UnstoreRequest {
    std::vector<std::string> sources;
    UnstoreOptions options;
    TaskSetup setup;
};

// Nothing at all for an empty list. Else every entry in order: one that is not a ".pdb" file (any
// letter case) or is not there is skipped; a storage database is written out (its stored name first
// decoded from request.setup.codePage and shown through the host's notice) under unstoredFileName,
// replacing an existing file only when the host confirms it (never a read-only one); one that is no
// whole storage database (storedFileFault) fails naming the file and what is wrong, and nothing is
// written for it; any other database is skipped with the "not a Folidex file" prompt. Progress moves by 1000 div
// (entries) for each entry and shows 1000 at the end; the closing question counts every entry.
TaskReport unstoreFiles(const UnstoreRequest& request, TaskHost& host);

// The name kept in a storage database: the 32-byte name field up to its first zero byte, bytes 0x20
// and below trimmed from both ends (not yet made safe as a file name).
std::string storedFileName(std::string_view file);

// The file name an unstored file is written under: the stored name made safe (safeFileName), or,
// when it names no file of its own (empty, blank, "." or ".."), the database's file name without its
// extension, made safe.
std::string unstoredFileName(std::string_view storedName, std::string_view source);

// The stored file: every byte from record 0's offset to the end of the database; empty when that
// offset lies at or beyond the end, or the file is too short to hold it.
std::string_view storedFileBytes(std::string_view file);

} // namespace folidex
