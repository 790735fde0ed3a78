#pragma once
// The size of the shortest DOC token stream for a record, found the slow, plain way: Dijkstra's
// search over the record's positions, with every token that could start at a position tried
// directly (every distance 1..2047 and length 3..10 of a back-reference compared byte by byte).
// The reference that the smallest encoder in core/ must meet exactly. Used by tests and a fuzz
// target only; about 80 million byte compares for a full record.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <string_view>
#include <utility>
#include <vector>

namespace folidex::oracle {

inline std::size_t smallestDocSize(std::string_view b) {
    const std::size_t n = b.size();
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
    const std::size_t unreached = static_cast<std::size_t>(-1);
    std::vector<std::size_t> cost(n + 1, unreached);
    using Node = std::pair<std::size_t, std::size_t>; // cost, position
    std::priority_queue<Node, std::vector<Node>, std::greater<>> open;
    cost[0] = 0;
    open.push({0, 0});
    while (!open.empty()) {
        const std::size_t c = open.top().first;
        const std::size_t i = open.top().second;
        open.pop();
        if (c != cost[i])
            continue;
        if (i == n)
            return c;
        auto reach = [&](std::size_t to, std::size_t bytes) {
            if (to <= n && c + bytes < cost[to]) {
                cost[to] = c + bytes;
                open.push({cost[to], to});
            }
        };
        // A plain byte: 0x09..0x7F stand for themselves (a zero byte only inside a literal run).
        if (at(i) >= 0x09 && at(i) <= 0x7F)
            reach(i + 1, 1);
        // A space and a byte 0x40..0x7F in one byte.
        if (at(i) == 0x20 && i + 1 < n && at(i + 1) >= 0x40 && at(i + 1) <= 0x7F)
            reach(i + 2, 1);
        // A literal run: a count byte 1..8 and that many bytes as they are.
        for (std::size_t r = 1; r <= 8; ++r)
            reach(i + r, 1 + r);
        // A back-reference: two bytes, copying byte by byte, so a copy may run into its own output.
        for (std::size_t d = 1; d <= 2047 && d <= i; ++d) {
            for (std::size_t len = 3; len <= 10 && i + len <= n; ++len) {
                bool same = true;
                for (std::size_t t = 0; t < len && same; ++t)
                    same = b[i + t] == b[i - d + t];
                if (!same)
                    break;
                reach(i + len, 2);
            }
        }
    }
    return cost[n];
}

} // namespace folidex::oracle
