/*
 * Builds one DOC e-book from a source file or the quick text and writes it where the context's
 * destination choice says. Data runs in a fixed order: load, character pass, title, optional
 * Chinese conversion, database, then file. The helpers above the main routine derive, trim and cut
 * titles by bytes, not characters. The context carries the title list and the progress total from
 * one book to the next, so books of one run should share it.
 */
#include "ebook/Pdb.h"

#include "core/DocLayout.h"
#include "core/Error.h"
#include "ebook/CharacterPass.h"
#include "ebook/ChineseConvert.h"
#include "ebook/WordImport.h"
#include "platform/Files.h"

#include <algorithm>
#include <utility>

namespace folidex {

namespace {

constexpr std::size_t kNameFieldMax = 31; // the 32-byte name field keeps a terminating zero

// The first path beside path whose name carries a number (book_txt1.PDB, book_txt2.PDB, ...) that
// names nothing yet.
std::string numberedFreePath(const std::string& path) {
    // The dot is sought in the file name alone, so one in a folder name is never taken for an
    // extension: "/a.b/book" gives "/a.b/book1".
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string stem = path.substr(0, path.size() - ext.size());
    for (unsigned long k = 1;; ++k) {
        std::string candidate = stem + std::to_string(k) + ext;
        if (!pathExists(candidate))
            return candidate;
    }
}

} // namespace

// Stops at the first line break, even a leading one; the title is then empty and the caller falls
// back to the file name.
std::string titleFromText(std::string_view text) {
    std::string title;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x21)
            title.push_back(ch);
        if (c == 0x0D || c == 0x0A || title.size() == kTitleTakeMax)
            break;
    }
    return title;
}

// A name such as ".txt" leaves nothing here, which finalTitle turns into "Untitled".
std::string titleFromFileName(std::string_view path) {
    std::string name = fileNamePart(path);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string trimTitle(std::string_view title) {
    // Without the unsigned cast, bytes from 0x80 up could compare as negative and be trimmed as
    // blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t b = 0;
    std::size_t e = title.size();
    while (b < e && blank(title[b]))
        ++b;
    while (e > b && blank(title[e - 1]))
        --e;
    return std::string(title.substr(b, e - b));
}

// The longest prefix within limit that splits no pair. One single byte followed by two pairs gives
// 3 for a limit of 3, but 1 for a limit of 2. A lead byte at the very end counts as one byte.
std::size_t doubleByteSafeLength(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t step = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

std::string finalTitle(std::string_view title, TitleList& titles) {
    // Trimmed first, so that a title of blanks (a file named "  .txt") also becomes "Untitled".
    std::string t = trimTitle(title);
    if (t.empty())
        t = "Untitled";
    if (t.size() > 29)
        t.resize(28);
    if (titles.contains(t)) {
        for (unsigned long k = 1;; ++k) {
            // Numbers run 01, 02, ... 10, 11. A 29-byte title stays whole with two digits (31
            // bytes); from 100 on it is cut to 28 to make room.
            const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
            std::string candidate = t.substr(0, doubleByteSafeLength(t, kNameFieldMax - number.size())) + number;
            if (!titles.contains(candidate)) {
                t = std::move(candidate);
                break;
            }
        }
    }
    // Recorded so that the next book with this title gets a number.
    titles.add(t);
    return t;
}

std::string PDB(const std::string& source, const std::string& destination, const ConversionOptions& options,
                PdbContext& context) {
    const bool quick = context.mode == ConvertMode::QuickConvert;
    if (!quick && !fileExists(source))
        return {};
    TaskHost* host = context.host;
    const EntityTable& entities = context.entityTable ? *context.entityTable : standardEntityTable();

    std::string title;
    Bytes text;
    {
        Bytes loaded;
        std::string_view input;
        if (isWordDocument(source)) {
            loaded = ImportWordDocument(source);
            input = loaded;
        } else if (quick) {
            input = context.MEdit;
        } else {
            loaded = readFile(source);
            input = loaded;
        }
        // Text that was loaded here is moved, sparing a second copy of it; the quick text belongs
        // to the context and is copied.
        if (input.data() == loaded.data())
            text = std::move(loaded);
        else
            text.assign(input);
        if (options.runsCharacterPass())
            FilterTextInPlace(text, options, entities, title); // the input buffer becomes the text buffer
    }                                                          // the input buffer goes here

    if (title.empty() && options.automaticTitle)
        title = titleFromText(text);
    if (title.empty())
        title = titleFromFileName(source);
    // The quick title overrides whatever was found above, even when blank, which ends as
    // "Untitled".
    if (quick)
        title = trimTitle(context.MEditTitle);
    // The list keeps the title as it was before any code conversion.
    title = finalTitle(title, context.titles());

    if (options.chineseConversion == ChineseBig5ToGb || options.chineseConversion == ChineseGbToBig5) {
        ConvertChineseText(text, options.chineseConversion);
        ConvertChineseText(title, options.chineseConversion);
        // Conversion can change the title's length, so it is fitted to the name field again.
        title.resize(doubleByteSafeLength(title, kNameFieldMax));
    }

    DocBookOptions layout;
    layout.compress = options.compress;
    layout.backup = options.backup;
    layout.runDate = context.runDate;
    const RecordProgress progress = [&context, host](std::size_t, std::size_t n) {
        // Integer division rounds down: a share of 1000 with n of 3 adds 333 a call, 999 after
        // three.
        context.progressTotal += context.progressShare / static_cast<int>(n);
        if (host) {
            host->setProgress(std::min(context.progressTotal, kProgressMax));
            host->yield();
        }
    };
    Bytes database;
    try {
        database = BuildDocDatabase(text, title, layout, progress);
    } catch (const Error& e) {
        throw Error("Cannot convert \"" + (quick ? std::string("Quick Convert text") : source) + "\": " + e.what());
    }
    // Swapping releases the text's memory before the file is written; clear() could keep it
    // allocated.
    Bytes().swap(text);

    // Where it goes.
    const bool install =
        context.destination == DestinationChoice::L1 && context.UList1 && context.UList1->userCount() > 0;
    // Stays the path when installing has no users or the chosen folder does not exist.
    std::string path = destination;
    if (install) {
        const std::string temp = context.tempDirectory.empty() ? tempDirectory() : AddBackslash(context.tempDirectory);
        path = temp + fileNamePart(destination);
    } else if (context.destination == DestinationChoice::L3 && !context.Folder1.empty() &&
               directoryExists(context.Folder1)) {
        path = AddBackslash(context.Folder1) + fileNamePart(destination);
        if (pathExists(path))
            path = numberedFreePath(path);
    }
    if (!quick && sameFile(source, path))
        throw Error("Cannot write \"" + path + "\": it is the source file itself");

    writeFileAtomic(path, database);
    if (host)
        host->fileWritten(path);

    if (install)
        context.UList1->installFile(context.userIndex, path); // a failure leaves the file in the temporary folder
    // Comes last, so an exception while building, writing or installing leaves the source in
    // place.
    if (options.deleteOriginal && !quick)
        removeFile(source);
    return path;
}

} // namespace folidex
