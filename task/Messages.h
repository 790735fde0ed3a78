#pragma once
// The prompt texts. Each entry is a message and a caption joined by "$", with the placeholders
// %a (a line feed) and %1, %2, %3 (values given by the caller).
#include <array>
#include <string>
#include <string_view>

namespace folidex {

extern const std::array<std::string_view, 14> MessageList;

// What a prompt does: asks a yes-or-no question, or tells something.
enum class PromptKind {
    Question,    // asks; the answer is yes or no
    Information, // tells that something is done
    Error,       // tells that something failed
    Warning,     // asks, before something that may lose work
};

// Indexes into MessageList, by use.
enum MessageId : int {
    MsgBatchComplete = 0,
    MsgDeleteSelected = 1,
    MsgClearList = 2,
    MsgStoreComplete = 3,
    MsgNotStorage = 4,
    MsgHeaderSaved = 5,
    MsgNotDoc = 6,
    MsgExtractComplete = 7,
    MsgStillRunning = 8,
    MsgToday = 9,
    MsgHelpMissing = 10,
    MsgQuickComplete = 11,
    MsgPasteOver = 12,
    MsgMergeComplete = 13,
};

// One entry of MessageList as a host asks or tells it, with the value for %1.
struct Prompt {
    MessageId id = MsgBatchComplete;
    PromptKind kind = PromptKind::Information;
    std::string value1;

    std::string text() const;    // the message part, placeholders filled
    std::string caption() const; // the caption part
};

// Every occurrence of pattern replaced by replacement, scanning left to right; inserted text is
// never searched again.
std::string ReplaceAll(std::string_view source, std::string_view pattern, std::string_view replacement);

// The message part (wantCaption false) or the caption part (true) of an entry, placeholders filled.
std::string MessagePart(std::string_view entry, std::string_view value1, std::string_view value2,
                        std::string_view value3, bool wantCaption);

} // namespace folidex
