// The header reader on any bytes, through a file: readHeader reads a header or throws folidex::Error
// naming the file; writeHeader then writes every shown field back and changes no byte outside the
// fields, nor the file's length.
#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "info/HeaderInfo.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::string path = fuzz::freshFolder("info") + "header.pdb";
    writeFileAtomic(path, bytes);
    std::optional<HeaderFields> info;
    try {
        info = readHeader(path);
    } catch (const Error& e) {
        check(size < 78 && std::string(e.what()).find(path) != std::string::npos);
        return 0;
    }
    check(info.has_value() && size >= 78);
    check(info->title.size() <= 32 && info->type.size() <= 4 && info->creator.size() <= 4);

    // The fields go back as a host shows them: decoded from the device code page. Bytes that code
    // page has no character for cannot come back as they were; the others must.
    const std::string codePage = deviceCodePage();
    const auto shown = [&](const std::string& field) { return fromCodePage(field, codePage); };
    const auto returns = [&](const std::string& field) { return hostToDevice(shown(field), codePage).text == field; };
    HeaderEdit edit;
    edit.title = shown(info->title);
    edit.attributes = static_cast<std::uint16_t>(info->attributes ^ 1);
    edit.modificationNumber = std::to_string(info->modificationNumber);
    edit.type = shown(info->type);
    edit.creator = shown(info->creator);
    edit.creationDate = dayOfPalmDate(info->creationDate);
    fuzz::QuietHost host;
    const TaskReport report = writeHeader(HeaderWriteRequest{path, edit, {}}, host);
    check(report.entries.size() == 1);
    if (const EntryReport* failed = report.failure()) {
        // A date outside the range a day can be saved in is refused, with nothing written.
        check(failed->message.find(path) != std::string::npos);
        check(!report.closing);
        check(readFile(path) == bytes);
        return 0;
    }
    check(report.entries[0].outcome == EntryOutcome::Written && report.closing && report.closing->id == MsgHeaderSaved);
    const Bytes after = readFile(path);
    check(after.size() == size);
    // Bytes 0..31 name, 32..33 attributes, 36..39 creation date, 48..51 modification number, 60..67
    // codes; the rest stays.
    for (std::size_t i = 0; i < size; ++i) {
        const bool field = i < 34 || (i >= 36 && i < 40) || (i >= 48 && i < 52) || (i >= 60 && i < 68);
        if (!field)
            check(after[i] == bytes[i]);
    }
    const std::optional<HeaderFields> again = readHeader(path);
    check(again && again->modificationNumber == info->modificationNumber &&
          again->attributes == (info->attributes ^ 1));
    // Whichever epoch the file keeps its dates in, the day saved is the day shown again.
    check(dayOfPalmDate(again->creationDate) == *edit.creationDate);
    check(!returns(info->type) || again->type == info->type);
    check(!returns(info->creator) || again->creator == info->creator);
    return 0;
}
