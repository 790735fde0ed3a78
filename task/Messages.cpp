#include "task/Messages.h"

namespace folidex {

const std::array<std::string_view, 14> MessageList = {
    "%1 files (directorys) convert complete.%a Clear the list?$Convert complete",
    "Delete selected file(s) from list,%aAre you sure?$Delete",
    "Retrieve complete, clear the files list?$Clear",
    "Convert successfully.$Complete",
    "Selected file is not a Folidex file$Error",
    "Save modification successfully.$Complete",
    "File \"%1\" is not a Palm DOC file$Error",
    "Extract successfully.$Complete",
    "Still some process in progress, are you sure to EXIT ?$Warning",
    "Today",
    "Help file \"Folidex.chm\" not found, do you want to visite online help?$Help file not found",
    "Quick convert complete.%a Clear the edit field?$Convert complete",
    "Clear current content and paste from clipboard, are you sure?$Confirmation",
    "PDB merge complete.%a Clear the file list?$Convert complete",
};

std::string ReplaceAll(std::string_view source, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty())
        return std::string(source);
    std::string out;
    out.reserve(source.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = source.find(pattern, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(source, pos, hit - pos);
        out.append(replacement);
        pos = hit + pattern.size();
    }
    out.append(source, pos);
    return out;
}

std::string MessagePart(std::string_view entry, std::string_view value1, std::string_view value2,
                        std::string_view value3, bool wantCaption) {
    std::string_view t = entry;
    if (const std::size_t cut = entry.find('$'); cut != std::string_view::npos)
        t = wantCaption ? entry.substr(cut + 1) : entry.substr(0, cut);
    std::string s = ReplaceAll(t, "%a", "\n");
    s = ReplaceAll(s, "%1", value1);
    s = ReplaceAll(s, "%2", value2);
    s = ReplaceAll(s, "%3", value3);
    return s;
}

std::string Prompt::text() const {
    return MessagePart(MessageList[id], value1, {}, {}, false);
}

std::string Prompt::caption() const {
    return MessagePart(MessageList[id], value1, {}, {}, true);
}

} // namespace folidex
