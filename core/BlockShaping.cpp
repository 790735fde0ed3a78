#include "core/BlockShaping.h"

#include "core/ByteText.h"

#include <algorithm>

namespace folidex {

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
