// The registry text parser and writer on any bytes: never a crash, and what is written reads back as
// the document it was written from, so a rewrite loses no value and no kept line, and a second
// rewrite gives the same bytes. A value set in the document is read back among the others unchanged.
#include "fuzz/FuzzSupport.h"
#include "platform/RegistryText.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RegistryParse first = parseRegistryText(fuzz::bytesOf(data, size));
    for (const RegistryTextWarning& w : first.warnings)
        check(w.line >= 1 && !w.reason.empty());

    const std::string written = writeRegistryText(first.document);
    const RegistryParse again = parseRegistryText(written);
    check(again.document == first.document);
    check(writeRegistryText(again.document) == written);

    // A change as the key API makes it: the key made, one value set, the rest as it was.
    RegistryDocument changed = first.document;
    RegistryValue value;
    value.name = "y";
    value.text = "written";
    changed.makeKey("HKEY_CURRENT_USER\\Software\\A").setValue(value);
    const RegistryDocument reread = parseRegistryText(writeRegistryText(changed)).document;
    check(reread == changed);
    const RegistryTextKey* key = reread.findKey("HKEY_CURRENT_USER\\Software\\A");
    check(key && key->findValue("Y") && *key->findValue("Y") == value);
    return 0;
}
