#include "core/BlockShaping.h"

#include "core/ByteText.h"

#include <algorithm>

namespace folidex {

void appendInline(std::vector<Inline>& inlines, Inline item) {
    if (item.kind == Inline::Kind::Text && !inlines.empty() && inlines.back().kind == Inline::Kind::Text &&
        inlines.back().style == item.style && inlines.back().link == item.link) {
        inlines.back().text += item.text;
        return;
    }
    inlines.push_back(std::move(item));
}

bool showsSomething(const std::vector<Inline>& inlines) {
    return std::any_of(inlines.begin(), inlines.end(), [](const Inline& i) {
        return i.kind != Inline::Kind::Anchor && !(i.kind == Inline::Kind::Text && trimBlankBytes(i.text).empty());
    });
}

void pictureAloneAsBlock(Block& block) {
    if (block.kind != Block::Kind::Paragraph)
        return;
    const auto isPicture = [](const Inline& i) { return i.kind == Inline::Kind::Picture; };
    const auto it = std::find_if(block.inlines.begin(), block.inlines.end(), isPicture);
    if (it == block.inlines.end() || std::count_if(block.inlines.begin(), block.inlines.end(), isPicture) != 1 ||
        !std::all_of(block.inlines.begin(), block.inlines.end(), [&](const Inline& i) {
            return isPicture(i) || (i.kind == Inline::Kind::Text && trimBlankBytes(i.text).empty());
        }))
        return;
    block.kind = Block::Kind::Picture;
    block.picture = it->id;
    block.link = it->link;
    block.inlines.clear();
}

void trimInlineEnd(std::vector<Inline>& inlines) {
    while (!inlines.empty() && inlines.back().kind == Inline::Kind::LineBreak)
        inlines.pop_back();
    if (!inlines.empty() && inlines.back().kind == Inline::Kind::Text) {
        std::string& t = inlines.back().text;
        t.erase(t.find_last_not_of(' ') + 1);
        if (t.empty())
            inlines.pop_back();
    }
}

std::vector<std::string> anchorIds(const Block& block) {
    std::vector<std::string> ids;
    if (!block.id.empty())
        ids.push_back(block.id);
    for (const Inline& i : block.inlines)
        if (i.kind == Inline::Kind::Anchor)
            ids.push_back(i.id);
    return ids;
}

Block anchorBlock(const std::vector<std::string>& ids) {
    Block holder;
    if (ids.empty())
        return holder;
    holder.id = ids.front();
    for (std::size_t k = 1; k < ids.size(); ++k)
        holder.inlines.push_back({Inline::Kind::Anchor, {}, 0, {}, ids[k]});
    return holder;
}

} // namespace folidex
