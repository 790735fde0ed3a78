#pragma once
// E-book to text: DOC e-books (type "TEXt", creator "REAd") back into text files, compressed or
// plain, with Chinese code conversion and line-end completion when asked.
#include "core/Bytes.h"
#include "core/TaskHost.h"
#include "transfer/TransferBatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The options of the retrieval page, named after its controls.
struct RetrieveOptions {
    std::string TxtDoc;        // "Save files to": only the part up to its last separator counts
    bool udt = false;          // name each output after the e-book's title, else after the source file
    bool aad = false;          // complete line ends (after the Chinese conversion)
    bool C4C2 = false;         // convert Chinese code
    bool C4C2R1 = true;        // direction: BIG5 => GB2312 when true, GB2312 => BIG5 when false
    EntryFailed onEntryFailed; // see EntryFailed
};

// The target directory of TxtDoc's text: up to and including its last separator; "" (the current
// directory) when it has none.
std::string RetrieveTargetDirectory(std::string_view TxtDoc);

// Every LF gets a CR before it and every CR that has a following byte an LF after it; a CR that is
// the very last byte stays alone.
Bytes CompleteLineEnds(std::string_view text);

// True when the 8 bytes at offset 60 are "TEXtREAd" (a file too short to hold them is no e-book).
bool IsDocBook(std::string_view file);

// The title of an e-book for its output name: the first 31 bytes of the name field up to a zero
// byte, bytes 0x20 and below trimmed from both ends.
std::string DocTitle(std::string_view file);

// The text of an e-book. Compression word 2 at record 0: decoded (every record after record 0);
// any other word: every byte from record 1's offset to the end of the file, unchanged. A file that
// lists fewer than two records, or cannot hold the offsets it needs, gives what is there (an empty
// text for a plain one). Never reads outside the file.
Bytes DocText(std::string_view file, DecodeYield* hook = nullptr);

// The output name of one e-book (without directory): the title made safe as a file name, or the
// source's file name, then ".txt".
std::string RetrieveOutputName(const std::string& source, std::string_view file, bool useTitle);

// Converts one database file into targetDirectory (ends in a separator, or is empty). Returns the
// path written, or "" when the file is no DOC e-book (the host has then shown MessageList entry 6,
// or onEntryFailed has been told). Throws Error naming the file when it cannot be read or written,
// or when the output would replace one of inputs.
std::string DOC2TXT(const std::string& source, const std::string& targetDirectory, const RetrieveOptions& options,
                    TaskHost& host, const BatchInputs* inputs = nullptr);

struct BatchResult {
    bool clearList = false; // the answer to the closing question: the window clears its list on Yes
};

// The retrieval batch over the list, in order: progress by 1000 div (entries) after each entry, and
// the closing question (MessageList entry 0, counting every entry).
BatchResult BtnC4Click(const std::vector<std::string>& SourceList, const RetrieveOptions& options, TaskHost& host);

} // namespace folidex
