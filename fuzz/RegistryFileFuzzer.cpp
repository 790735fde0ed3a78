// The registry file parser on any bytes, through the file FOLIDEX_REGISTRY names: every damaged line
// is reported and skipped, never a crash. A value read before a write reads the same after it, when
// the file has been written out and parsed again, and no line of the file is lost by the write.
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

namespace {

struct Read {
    RegistryString text;
    RegistryDword dword;
    bool operator==(const Read& o) const {
        return text.status == o.text.status && text.text == o.text.text && dword.status == o.dword.status &&
               dword.value == o.dword.value;
    }
};

Read readValue(const RegistryKey& key, std::string_view name) {
    return {key.readString(name), key.readDword(name)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = [] {
        const std::string path = fuzz::scratchFolder() + "registry.reg";
        ::setenv("FOLIDEX_REGISTRY", path.c_str(), 1);
        Registry::setWarningSink([](const std::string&) {});
        return path;
    }();
    const std::string_view bytes = fuzz::bytesOf(data, size);
    writeFileAtomic(file, bytes);

    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\A");
    const Read before[] = {readValue(key, "x"), readValue(key, ""), readValue(key, "y")};
    if (!key)
        key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\A", true);
    check(key.isOpen());
    key.writeString("y", "written");
    // Written whole and parsed again on the next open.
    const RegistryKey again = Registry::openKey(RegistryRoot::CurrentUser, "Software\\A");
    check(again.isOpen());
    check(readValue(again, "x") == before[0]);
    check(readValue(again, "") == before[1]);
    check(again.readString("y").text == "written");
    return 0;
}
