#!/usr/bin/env python3
"""Seeds for the codec's fuzz targets, made again by hand when the codec or the layout changes.

    tools/fuzz-seeds.py build/bin/folidex-cli

Writes fuzz/corpus/doc_decode/seed-* (whole e-books: ours from varied texts, compressed and plain,
txt2pdbdoc's, and damaged copies of both) and fuzz/corpus/doc_roundtrip/seed-* (a mode byte and a
text, as that target reads them). Every seed stays small (a few records), so that the fuzzers run
many of them a second. The texts are made here or cut from tests/data/prose.txt; nothing else is read.
"""
import hashlib
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def texts():
    prose = open(os.path.join(ROOT, "tests/data/prose.txt"), "rb").read()
    rng = random.Random(7)
    chinese = "".join(chr(0x4E00 + rng.randrange(0x5000)) for _ in range(1500))
    greek = "".join(chr(0x391 + rng.randrange(40)) + (" " if rng.random() < 0.2 else "") for _ in range(2000))
    yield "prose-2k", prose[:2000]
    yield "prose-3-records", prose[40000:40000 + 9000]
    yield "prose-crlf", prose[80000:85000].replace(b"\n", b"\r\n")
    yield "gb2312", chinese.encode("gb2312", errors="ignore")[:6000]
    yield "big5", chinese.encode("big5", errors="ignore")[:6000]
    yield "utf8-greek", greek.encode("utf-8")[:6000]
    yield "random", bytes(rng.randrange(256) for _ in range(5000))
    yield "exact-two-records", (b"ab" * 4096)
    yield "empty", b""
    yield "one-byte", b"x"
    yield "spaces-and-letters", b"".join(b" " + bytes([rng.choice(b"abcdeABCDE")]) for _ in range(3000))
    yield "high-bytes", bytes(0x80 + rng.randrange(128) for _ in range(3000))
    yield "low-bytes", bytes(rng.randrange(1, 9) for _ in range(3000))
    yield "long-repeats", (b"The same sentence again. " * 300)
    yield "html", (b"<html><title>Page</title><p>A &amp; B</p>" * 60)


def ours(cli, name, text, work, plain):
    source = os.path.join(work, name + ".txt")
    with open(source, "wb") as f:
        f.write(text)
    args = [cli, "ebook", "--force", "--keep-single-breaks", "--breaks", "none", "--keep-tags", "--keep-entities"]
    if plain:
        args.append("--no-compress")
    subprocess.run(args + [source], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, name + "_txt.PDB"), "rb") as f:
        return f.read()


def theirs(name, text, work, plain):
    source = os.path.join(work, name + ".in")
    out = os.path.join(work, name + ".pdb")
    with open(source, "wb") as f:
        f.write(text)
    subprocess.run(["txt2pdbdoc", "-b"] + (["-c"] if plain else []) + [name, source, out], check=True,
                   stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return f.read()


def damaged(book, rng):
    """A few copies of book, each damaged in one way a real file can be."""
    count = int.from_bytes(book[76:78], "big")
    copies = []
    if len(book) > 100:
        copies.append(book[: rng.randrange(78, len(book))])  # cut short
        b = bytearray(book)
        for _ in range(4):
            b[rng.randrange(78 + 8 * count, len(b))] ^= 1 << rng.randrange(8)  # flipped bits in the text
        copies.append(bytes(b))
    if count >= 2:
        b = bytearray(book)
        b[78:82], b[86:90] = book[86:90], book[78:82]  # two record offsets swapped
        copies.append(bytes(b))
        b = bytearray(book)
        b[76:78] = (count + 3).to_bytes(2, "big")  # more records counted than listed
        copies.append(bytes(b))
        b = bytearray(book)
        b[78 + 8:82 + 8] = (len(book) + 100).to_bytes(4, "big")  # an offset past the end
        copies.append(bytes(b))
    return copies


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "seed-" + name + "-" + hashlib.sha1(data).hexdigest()[:8])
    with open(path, "wb") as f:
        f.write(data)


def main():
    cli = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build/bin/folidex-cli")
    decode = os.path.join(ROOT, "fuzz/corpus/doc_decode")
    roundtrip = os.path.join(ROOT, "fuzz/corpus/doc_roundtrip")
    for folder in (decode, roundtrip):
        if os.path.isdir(folder):
            for old in os.listdir(folder):
                if old.startswith("seed-"):
                    os.remove(os.path.join(folder, old))
    rng = random.Random(11)
    with tempfile.TemporaryDirectory() as work:
        for name, text in texts():
            books = [("ours", ours(cli, name, text, work, False)), ("ours-plain", ours(cli, name, text, work, True))]
            if text:
                books.append(("txt2pdbdoc", theirs(name, text, work, False)))
            for kind, book in books:
                write(decode, name + "-" + kind, book)
                for i, copy in enumerate(damaged(book, rng)):
                    write(decode, name + "-" + kind + "-damaged" + str(i), copy)
            write(roundtrip, name, b"\x00" + text)
        for mode in (1, 2, 3):
            write(roundtrip, "mode" + str(mode), bytes([mode]) + bytes(rng.randrange(256) for _ in range(3000)))


if __name__ == "__main__":
    main()
