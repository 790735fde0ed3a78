#include "task/TaskOutputs.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"

#include <set>
#include <utility>

namespace folidex {

std::string outputNameFor(std::string_view path) {
    if (path.empty())
        return "Tarvo.PDB";
    const std::string directory = directoryPart(path);
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return directory + stem + "_" + ext + ".PDB";
}

std::vector<std::string> archiveBookNames(std::string_view archive, const std::vector<std::string>& entries) {
    constexpr std::size_t kEntryNameMax = 64;
    std::string base = outputNameFor(archive);
    base.resize(base.size() - 4); // ".PDB"
    std::set<std::string> taken;
    std::vector<std::string> names;
    for (const std::string& entry : entries) {
        std::string name = entry;
        const std::size_t slash = name.rfind('/');
        if (const std::size_t dot = name.rfind('.');
            dot != std::string::npos && (slash == std::string::npos || dot > slash))
            name.resize(dot);
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 ||
                std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
                c = '_';
        name.resize(utf8SafeLength(name, kEntryNameMax));
        std::string unique = name;
        for (int n = 2; !taken.insert(asciiLower(unique)).second; ++n)
            unique = name + std::to_string(n);
        names.push_back(base + "-" + unique + ".PDB");
    }
    return names;
}

bool holdsDatabaseKind(const std::string& path, DatabaseKind kind) {
    try {
        return databaseKind(InputFile(path).read(0, DatabaseHeader::Size)) == kind;
    } catch (const Error&) {
        return false;
    }
}

std::string typeAndCreatorOf(const std::string& path) {
    try {
        const DatabaseHeader h = parseHeader(InputFile(path).read(0, DatabaseHeader::Size));
        return h.typeText() + h.creatorText();
    } catch (const Error&) {
        return {};
    }
}

bool holdsPalmDatabase(const std::string& path) {
    try {
        const InputFile file(path);
        return plausibleDatabase(file.read(0, kPlausibleHeadSize), file.size());
    } catch (const Error&) {
        return false;
    }
}

std::string leftOutLink(const std::string& link, const std::string& folder) {
    return "Left out \"" + link + "\": it is a link to a file outside \"" + folder + "\"";
}

OutputOptions replacingOwnKind(TaskRun& run, std::function<bool(const std::string&)> ownKind) {
    return OutputOptions(WhenTaken::Replace).replacingOnly(run.replaceRule(std::move(ownKind)));
}

InstallStaging::~InstallStaging() {
    if (m_keep && m_folder)
        m_folder->keep();
}

OutputFile InstallStaging::output(const std::string& fileName) {
    if (!m_folder)
        m_folder.emplace();
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    std::string name = fileName;
    for (int n = 1; !m_names.insert(name).second; ++n)
        name = stem + std::to_string(n) + ext;
    return m_folder->output(name);
}

std::string InstallStaging::queue(const std::string& staged) {
    std::string queued;
    try {
        queued = queueOutput(m_destination, m_run.setup(), staged);
    } catch (const Error& e) {
        m_keep = true;
        throw Error(std::string(e.what()) + " (the file to queue is kept at \"" + staged + "\")");
    }
    removeFile(staged);
    return queued;
}

} // namespace folidex
