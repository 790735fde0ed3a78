// The storage reader on any bytes: the stored name and file of the database in memory, then the whole
// file retrieval batch through a file. The stored file is always the bytes from record 0's offset,
// the output lands as one file inside the target folder whatever name the database keeps, and the
// source is left as it was. A database built from the input's bytes gives them back unchanged.
#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "transfer/FileRetrieve.h"
#include "transfer/Storage.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::string stored = StoredFileName(bytes);
    check(stored.size() <= 32);
    const std::string_view file = StoredFile(bytes);
    check(file.empty() || (file.data() >= bytes.data() && file.data() + file.size() == bytes.data() + bytes.size()));

    // Built and read back: the name is the first bytes of the input, the file all of it.
    const std::string name = StoredName(bytes.substr(0, size ? data[0] % 64 : 0));
    check(name.size() <= 32);
    const Bytes db = BuildStorageDatabase(bytes, name, 0);
    check(IsStorageDatabase(db));
    check(StoredFile(db) == bytes);
    check(StoredFileName(db) == TrimmedName(name));

    if (!IsStorageDatabase(bytes))
        return 0;
    const std::string in = fuzz::freshFolder("in");
    const std::string out = fuzz::freshFolder("out");
    const std::string source = in + "source.pdb";
    writeFileAtomic(source, bytes);
    FileRetrieveOptions options;
    options.ToFileDir = out;
    std::size_t failures = 0;
    options.onEntryFailed = [&](const std::string&) { ++failures; };
    fuzz::QuietHost host;
    BtnC2Click({source}, options, host);
    check(fuzz::countFiles(out) + failures == 1);
    if (failures == 0)
        check(readFile(out + SafeFileName(stored)) == file);
    check(readFile(source) == bytes);
    return 0;
}
