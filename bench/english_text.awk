# English-like text for the whole-command benchmarks: words of a Zipf-distributed vocabulary (common
# English words first, then made-up words of English syllables), sentences of 4 to 24 words with
# commas, paragraphs of 1 to 7 sentences wrapped at 72 columns, LF line ends, until `size` bytes
# have been printed. One Park-Miller generator drives everything, in steps a double holds exactly,
# so every awk writes the same bytes.
# Usage: awk -v size=20000000 -f english_text.awk | head -c 20000000
function rnd(n) { seed = (seed * 16807) % 2147483647; return seed % n }
function pick(list, n) { return list[rnd(n) + 1] }
BEGIN {
    seed = 20240601
    n = split("the of and to a in he was that his it with had is for not on as at by she her " \
              "but be you they all which from him said this were there so have one what an " \
              "their would no who been them if when into or more we out up could about then " \
              "only my now me did over time some man know like very will do see how little " \
              "than eyes old two other face again before after such said looked went came " \
              "thought asked where those your while without why himself prince", vocab, " ")
    no = split("b c d f g h l m n p r s t v w br cr dr fr gr pr tr bl cl fl pl sl sh ch th st sp wh", on, " ")
    nv = split("a e i o u a e i o ea ou ai ee oo io", vo, " ")
    nc = split(": : : : : : n r s t l d m nd st ng rt ll", co, " ")
    ns = split(": : : : : : : : : : ed ing s ly er tion", su, " ")
    for (w = n + 1; w <= 6000; ++w) {
        word = ""
        for (k = (rnd(3) == 0) + (rnd(6) == 0); k >= 0; --k) { c = pick(co, nc); word = word pick(on, no) pick(vo, nv) (c == ":" ? "" : c) }
        s = pick(su, ns)
        vocab[w] = word (s == ":" ? "" : s)
    }
    # Rank r (from 1) comes with weight 1 / (r + 2): a table of 65536 slots, each naming a rank.
    # ":" stands for an empty entry in the lists above.
    total = 0
    for (r = 1; r <= 6000; ++r) total += 1 / (r + 2)
    r = 1; acc = 1 / 3
    for (i = 0; i < 65536; ++i) {
        while ((i + 0.5) / 65536 * total > acc && r < 6000) { ++r; acc += 1 / (r + 2) }
        slot[i] = r
    }
    written = 0
    while (written < size) {
        line = ""
        for (sentences = 1 + rnd(7); sentences > 0; --sentences) {
            for (words = 4 + rnd(21); words > 0; --words) {
                word = vocab[slot[rnd(65536)]]
                if (first == 0) { word = toupper(substr(word, 1, 1)) substr(word, 2); first = 1 }
                if (words == 1) { p = rnd(10); word = word (p == 0 ? "?" : p == 1 ? "!" : "."); first = 0 }
                else if (rnd(9) == 0) word = word ","
                if (length(line) + 1 + length(word) > 72) { print line; written += length(line) + 1; line = word }
                else line = (line == "" ? word : line " " word)
            }
        }
        print line; print ""; written += length(line) + 2
    }
}
