#pragma once
// What the tasks that make databases share about their outputs: which existing files they may
// replace, and staging for the Palm Desktop install queue.
#include "core/PalmDatabase.h"
#include "platform/OutputFile.h"
#include "platform/PrivateFolder.h"
#include "task/TaskRun.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The database name for a source: directory part + stem + "_" + extension + ".PDB", the extension
// in its own letter case ("/books/story.txt" gives "/books/story_txt.PDB", "README" gives
// "README_.PDB"); an empty path gives "Tarvo.PDB". The result never names the source itself: it
// always ends in ".PDB" after a "_" that the source's extension does not have in that place.
std::string outputNameFor(std::string_view path);

// The database names for the books of an archive that holds several (a .fb2.zip of many
// FictionBooks, an EPUB of several renditions), one for each of its entries in turn: outputNameFor's
// name for the archive with "-" and the entry before ".PDB" ("/books/stories.fb2.zip" and
// "second.fb2" give "/books/stories.fb2_zip-second.PDB"). The entry is its path in the archive
// without its extension, its folders joined by "_" ("OEBPS/large/book.opf" gives "OEBPS_large_book"),
// every byte a file name cannot hold (control bytes and \ / : * ? " < > |) made "_", cut to 64 bytes
// on a UTF-8 character's boundary; an entry whose name an earlier one took (in any letter case) gets
// a number after it ("second2"), so that no two books of one archive share a name.
std::vector<std::string> archiveBookNames(std::string_view archive, const std::vector<std::string>& entries);

// True when the file at path is a database of that kind by its header; a file that cannot be read
// is none.
bool holdsDatabaseKind(const std::string& path, DatabaseKind kind);
// The type and creator of the database at path as one text ("TEXtREAd"); empty for a file that cannot
// be read or is too short.
std::string typeAndCreatorOf(const std::string& path);
// True when the file at path starts like a Palm database (plausibleDatabase).
bool holdsPalmDatabase(const std::string& path);

// The first bytes of a database file that databaseFault looks at (its header and whole record list;
// all of a shorter file), read within the file's real size. File: InputFile or LockedFile.
template <class File> Bytes readDatabaseHead(const File& file) {
    Bytes head = file.read(0, DatabaseHeader::Size);
    if (head.size() == DatabaseHeader::Size)
        head += file.read(DatabaseHeader::Size, databaseHeadSize(head) - DatabaseHeader::Size);
    return head;
}

// The warning for a link that a walk of folder left out (listFiles, listTree), naming both.
std::string leftOutLink(const std::string& link, const std::string& folder);

// Replacing by the task's rule (TaskRun::replaceRule): an existing file of the kind ownKind accepts
// is replaced; any other only when the host confirms it.
OutputOptions replacingOwnKind(TaskRun& run, std::function<bool(const std::string&)> ownKind);

// The files of one run on their way to the install queue: each is written into a folder of this
// user's alone (made on first use), queued from there and removed once queued.
class InstallStaging {
public:
    InstallStaging(TaskRun& run, const Destination& destination) : m_run(run), m_destination(destination) {}
    ~InstallStaging();
    InstallStaging(const InstallStaging&) = delete;
    InstallStaging& operator=(const InstallStaging&) = delete;

    // A private output for a file to be queued as fileName. A name an earlier output of the run took
    // is given a number before its extension (book_txt1.PDB), so that two outputs of one name never
    // meet in the queue.
    OutputFile output(const std::string& fileName);
    // Queues the committed output at staged for the destination's user and returns the queued path.
    // The staged file is removed once queued. When queueing fails it is kept, and the Error says where.
    std::string queue(const std::string& staged);

private:
    TaskRun& m_run;
    Destination m_destination;
    std::optional<PrivateFolder> m_folder;
    std::set<std::string> m_names;
    bool m_keep = false;
};

} // namespace folidex
