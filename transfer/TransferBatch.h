#pragma once
// What the four file tasks share: how a batch treats an entry that fails, safe output names, and the
// guard that keeps an output from replacing one of the batch's own inputs.
#include "core/DocCodec.h"
#include "core/Install.h"
#include "core/TaskHost.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// How a batch treats an entry that fails or is passed over.
// Null (the window's way): an error reading or writing a file ends the batch and is thrown to the
// caller; entries of the wrong kind get the task's MessageList box, or pass silently where the task
// passes them silently.
// Set (the command line's way): every entry that fails, is missing or is of the wrong kind is handed
// to it with a text that names the file, and the batch goes on with the next entry.
using EntryFailed = std::function<void(const std::string& text)>;

// The name made fit to be one file name inside a target folder: path separators, control bytes and
// the characters a file name cannot hold on either system (\ / : * ? " < > |) become "_"; an empty
// name becomes "_" and a name made only of dots ("." and "..") has every dot replaced by "_".
// Other bytes (the text's code page) stay as they are.
std::string SafeFileName(std::string_view name);

// The text of a name field: up to its first zero byte (all of it when there is none), with every
// leading and trailing byte of value 0x20 or below removed.
std::string TrimmedName(std::string_view field);

// The extension of a path's file name in lower case, dot included ("" when it has none).
std::string LowerExtension(std::string_view path);

// The directory entry of a list ("/books/novel/*.*"): true, with the directory ("/books/novel/").
bool IsDirectoryEntry(std::string_view entry, std::string* directory = nullptr);

// The inputs of a batch. An output that names the same file as one of them is refused before
// anything is written, so that no task replaces a file it has still to read (or has read).
class BatchInputs {
public:
    explicit BatchInputs(std::vector<std::string> entries) : m_entries(std::move(entries)) {}
    // Throws Error naming the output when it is one of the inputs.
    void checkOutput(const std::string& output) const;

private:
    std::vector<std::string> m_entries;
};

// "Auto install to": queues the file at path for the user with that index. Returns true when it is
// queued (the caller then deletes it), false when there is no Palm Desktop user list (no target, or
// no users: the file then stays where it is). Throws Error naming the file, which stays where it is,
// when the index names no user or the install fails.
bool InstallOutput(InstallTarget* target, int userIndex, const std::string& path);

// Hands the codec's yields on to the host, at most every few milliseconds, whatever the codec's rate.
class HostDecodeYield : public DecodeYield {
public:
    explicit HostDecodeYield(TaskHost& host);
    void yield(std::size_t n) override;

private:
    TaskHost& m_host;
    long long m_last = 0;
};

} // namespace folidex
