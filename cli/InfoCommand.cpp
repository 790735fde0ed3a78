// folidex-cli info PDB: shows a database header; with field options, writes those fields in place.
#include "cli/Cli.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "info/HeaderInfo.h"
#include "platform/Files.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace folidex::cli {

namespace {

struct InfoOptions {
    std::string file;
    std::optional<std::string> title;
    std::optional<std::string> attributes;
    std::optional<std::string> created;
    std::optional<std::string> modified;
    std::optional<std::string> backup;
    std::optional<std::string> modnum;
    std::optional<std::string> type;
    std::optional<std::string> creator;
    std::string codePage;
};

std::string dayText(std::int32_t value) {
    const CalendarDate d = dayOfPalmDate(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

CalendarDate parseDay(const std::string& text, const char* option) {
    int y = 0, m = 0, d = 0;
    char rest = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3 || text[4] != '-' ||
        text[7] != '-')
        throw Error(std::string(option) + " \"" + text + "\": give the date as YYYY-MM-DD");
    return {y, m, d};
}

std::uint16_t parseAttributes(const std::string& text) {
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || value > 0xFFFF)
        throw Error("--attributes \"" + text + "\": give a number from 0 to 65535 (or 0x0000 to 0xFFFF)");
    return static_cast<std::uint16_t>(value);
}

// readHeader and writeHeader find no file at path: a directory is told as one.
Error notAFile(const std::string& path) {
    return Error("Cannot open file \"" + path +
                 "\": " + (directoryExists(path) ? "it is a directory, not a regular file" : "there is no such file"));
}

// The header's fields; a file that is no whole database shows them too (they may be noise), and
// then fails, saying what keeps it from being one.
void showHeader(const std::string& path, const std::string& codePage, std::ostream& out) {
    const auto info = readHeader(path);
    if (!info)
        throw notAFile(path);
    char attr[8];
    std::snprintf(attr, sizeof attr, "0x%04X", info->attributes);
    out << "File:              " << path << '\n';
    out << "Title:             " << shownText(info->title, codePage) << '\n';
    out << "Attributes:        " << attr;
    const char* sep = " ";
    for (int bit = 0; bit < 16; ++bit) {
        if (info->attributes & (1u << bit)) {
            out << sep << kAttributeNames[static_cast<std::size_t>(bit)];
            sep = ", ";
        }
    }
    out << '\n';
    out << "Creation date:     " << dayText(info->creationDate) << '\n';
    out << "Modification date: " << dayText(info->modificationDate) << '\n';
    out << "Backup date:       " << dayText(info->backupDate) << '\n';
    out << "Modification:      " << info->modificationNumber << '\n';
    out << "Database Type:     " << shownText(info->type, codePage) << '\n';
    out << "Creator ID:        " << shownText(info->creator, codePage) << '\n';
    out << "Records:           " << info->recordCount << '\n';
    out << "Kind:              " << info->kind << '\n';
    if (!info->notWhole.empty())
        throw Error(info->notWhole);
}

void run(const InfoOptions& o, CliStreams& streams) {
    HeaderEdit edit;
    edit.title = o.title;
    if (o.attributes)
        edit.attributes = parseAttributes(*o.attributes);
    if (o.created)
        edit.creationDate = parseDay(*o.created, "--created");
    if (o.modified)
        edit.modificationDate = parseDay(*o.modified, "--modified");
    if (o.backup)
        edit.backupDate = parseDay(*o.backup, "--backup");
    edit.modificationNumber = o.modnum;
    edit.type = o.type;
    edit.creator = o.creator;
    const bool editing =
        o.title || o.attributes || o.created || o.modified || o.backup || o.modnum || o.type || o.creator;
    const TaskSetup setup = commandLineSetup(o.codePage);
    if (!editing) {
        showHeader(o.file, setup.codePage, streams.out);
        return;
    }
    SilentTaskHost host; // the outcome is told below, in the words of this command
    const TaskReport report = writeHeader({o.file, edit, setup}, host);
    if (!report.entries.empty() && report.entries.front().reason == SkipReason::Missing)
        throw notAFile(o.file);
    if (const EntryReport* failure = report.failure())
        throw Error(failure->message);
    if (report.closing)
        streams.out << report.closing->text() << '\n';
}

} // namespace

void addInfoCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto opts = std::make_shared<InfoOptions>();
    CLI::App* cmd = app.add_subcommand("info", "Show a database header, or write the given fields into it in place");
    cmd->add_option("PDB", opts->file, "A Palm database (.pdb, .prc)")->required();
    cmd->add_option("--title", opts->title, "Title (at most 32 bytes in the code page; spaces at both ends dropped)");
    cmd->add_option("--attributes", opts->attributes, "Attribute word, e.g. 8 or 0x0008 (Backup While HotSync)");
    cmd->add_option("--created", opts->created, "Creation date, YYYY-MM-DD (1901-12-14 to 2038-01-19)");
    cmd->add_option("--modified", opts->modified, "Modification date, YYYY-MM-DD");
    cmd->add_option("--backup", opts->backup, "Backup date, YYYY-MM-DD");
    cmd->add_option("--modnum", opts->modnum, "Modification number");
    cmd->add_option("--type", opts->type, "Database type, at most four characters");
    cmd->add_option("--creator", opts->creator, "Creator ID, at most four characters");
    addCodePageOption(cmd, opts->codePage);
    cmd->callback([opts, &streams, &status] { status = runOne(streams, opts->file, [&] { run(*opts, streams); }); });
}

} // namespace folidex::cli
