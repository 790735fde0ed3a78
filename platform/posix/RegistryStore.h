#pragma once
// The registry file behind the key API off Windows (see platform/Registry.h): one copy of the document
// per process, reloaded when the file's bytes change, and changed under a lock shared with every other
// process, each change written whole.
//
// The file keeps what it is: a symbolic link stays a link and the file it names is rewritten; the
// file's mode (and, where the system lets us, its owner) is kept; a new file is made 0600 and the
// folders made for it 0700. The new text goes to a private (0600) temporary file beside the file,
// which is renamed into place, and removed on any failure and on interruption; one left by a killed
// writer is removed by a later run (Leftovers.h). Not flushed to disk first: settings are written a value at a time
// (two dozen writes when the window closes), and a flush each would make that 30 times slower.
#include "platform/Registry.h"
#include "platform/RegistryText.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace folidex {

class RegistryStore {
public:
    // The one store of the process.
    static RegistryStore& shared();
    // $FOLIDEX_REGISTRY, else $XDG_CONFIG_HOME/folidex/registry.reg, else ~/.config/folidex/registry.reg.
    static std::string defaultFile();

    // Runs look on the document of file. The file is read again first when the store holds another
    // file, or, with reload, when its bytes changed on disk.
    void read(const std::string& file, bool reload, const std::function<void(const RegistryDocument&)>& look);

    // Under the file's lock: reloads the document, runs change on it and, when change returns true,
    // writes the file. Returns what change returned. Throws what change throws, and Error naming the
    // file and the reason when it cannot be locked or written; the store then forgets the change.
    bool change(const std::string& file, const std::function<bool(RegistryDocument&)>& change);

    // Hands text to the warning sink (outside the store's mutex).
    void warn(std::string text);
    Registry::WarningSink setWarningSink(Registry::WarningSink sink);

private:
    void refresh(const std::string& file, bool force); // with m_mutex held
    void deliverWarnings();                            // without it

    std::mutex m_mutex;
    std::string m_file;
    bool m_loaded = false;
    std::optional<std::string> m_text; // the file's bytes as last read or written; nullopt: no file
    RegistryDocument m_document;
    Registry::WarningSink m_sink;
    std::vector<std::string> m_pending; // warnings waiting for the mutex to be released
};

} // namespace folidex
