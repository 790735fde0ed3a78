// The storage reader on any bytes: the stored name and file of the database in memory, then the whole
// unstore task through a file. The stored file is always the bytes from record 0's offset, written
// only from a whole database; the output lands as one file inside the target folder whatever name
// the database keeps, and the source is left as it was. A database built from the input's bytes gives
// them back unchanged.
#include "core/ByteText.h"
#include "core/PalmDatabase.h"
#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "transfer/StoreFiles.h"
#include "transfer/TransferSupport.h"
#include "transfer/UnstoreFiles.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::string stored = storedFileName(bytes);
    check(stored.size() <= 32);
    const std::string_view file = storedFileBytes(bytes);
    check(file.empty() || (file.data() >= bytes.data() && file.data() + file.size() == bytes.data() + bytes.size()));

    // Built and read back: the name is the first bytes of the input, the file all of it.
    const std::string name = storedName(bytes.substr(0, size ? data[0] % 64 : 0));
    check(name.size() <= 32);
    const Bytes db = buildStorageDatabase(bytes, name, 0);
    check(databaseKind(db) == DatabaseKind::StoredFile);
    check(storedFileBytes(db) == bytes);
    check(storedFileName(db) == nameFieldText(name));

    if (databaseKind(bytes) != DatabaseKind::StoredFile)
        return 0;
    const std::string in = fuzz::freshFolder("in");
    const std::string out = fuzz::freshFolder("out");
    const std::string source = in + "source.pdb";
    writeFileAtomic(source, bytes);
    UnstoreRequest request;
    request.sources = {source};
    request.options.folder = out;
    request.setup.onFailure = FailurePolicy::NextEntry;
    request.setup.codePage = "CP1252";
    fuzz::QuietHost host;
    const TaskReport report = unstoreFiles(request, host);
    check(report.entries.size() == 1);
    const EntryReport& entry = report.entries[0];
    check(entry.outcome != EntryOutcome::Skipped);
    // A damaged record list never gives a copy taken for the whole.
    check(entry.outcome != EntryOutcome::Written || !storedFileFault(bytes, bytes.size()));
    if (entry.outcome == EntryOutcome::Written) {
        // The stored name is bytes of the device code page: the file gets it in UTF-8.
        check(entry.output == out + unstoredFileName(fromCodePage(stored, "CP1252"), source));
        check(fuzz::countFiles(out) == 1);
        check(readFile(entry.output) == file);
    } else {
        check(fuzz::countFiles(out) == 0);
    }
    check(readFile(source) == bytes);
    return 0;
}
