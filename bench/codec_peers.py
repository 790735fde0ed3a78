#!/usr/bin/env python3
"""The DOC codec's speed beside its peers' on the texts of bench/BenchTexts.h, made again here.

Ours: bench_codec's decoder and both encoders (MB of text per second, one core). Peers, where
installed: calibre's C codec (its cPalmdoc module) called from Python on the same 4096-byte records,
and txt2pdbdoc as a whole process (making and reading a book of the text: its figures include
starting the program and the files). Usage: bench/codec_peers.py BIN_DIR
"""
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RECORD = 4096
CALIBRE_PLUGINS = "/usr/lib/calibre/calibre/plugins"


def corpus_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("FOLIDEX_CORPUS_DIR", os.path.join(here, "..", "..", "shared", "corpus"))


def novel():
    try:
        with open(os.path.join(corpus_dir(), "war_and_peace.txt"), "rb") as f:
            return f.read()
    except OSError:
        return b""


def html_of(text, size):
    """The page bench/BenchTexts.h makes: paragraphs as <p>, a heading every 50, references."""
    body = []
    paragraphs = 0
    for paragraph in text.split(b"\n\n"):
        if paragraphs % 50 == 0:
            body.append(b'<h2 class="chapter">Chapter %d</h2>\n' % (paragraphs // 50 + 1))
        paragraphs += 1
        p = paragraph.replace(b"&", b"&amp;").replace("\u00e9".encode(), b"&eacute;")
        body.append(b"<p>" + p.replace("\u2014".encode(), b"&#8212;") + b"</p>\n")
    body = b"".join(body)
    page = b"<html><head><title>War and Peace</title><style>p { margin: 0 }</style>" \
           b"<script>var x = 1;</script></head><body>\n"
    while body and len(page) < size:
        page += body
    return page + b"</body></html>\n"


def chinese():
    try:
        with open("/usr/share/games/fortunes/chinese", encoding="utf-8", errors="ignore") as f:
            return "".join(c for c in f.read() if c.encode("gb2312", errors="ignore")).encode("gb2312")
    except OSError:
        return b""


def texts():
    english = novel()[:2_000_000]
    return {
        "english": english,
        "chinese": chinese(),
        "html": html_of(novel(), 2_000_000)[:2_000_000],
        "random": random.Random(3).randbytes(1_000_000),
    }


def ours(bin_dir):
    """MB/s of decode/<text>, encode/standard_<text>, encode/best_<text>."""
    out = subprocess.run([os.path.join(bin_dir, "bench_codec"), "--benchmark_filter=^(decode|encode)/",
                          "--benchmark_format=json", "--benchmark_min_time=0.3"],
                         capture_output=True, text=True, check=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        figures[b["name"].split("/")[1]] = b["bytes_per_second"] / 1e6
    return figures


def best_of(runs, work):
    """The fastest of several runs of work(), in seconds."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def calibre(name):
    """(decode MB/s, compress MB/s), compress on the first 256 KB only: it is very slow. In a process
    of its own, as the module dies on some inputs (random bytes: "double free or corruption")."""
    done = subprocess.run([sys.executable, os.path.abspath(__file__), "--calibre", name],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        return "crashed" if done.returncode < 0 else None
    return tuple(float(x) for x in done.stdout.split())


def calibre_here(text):
    if CALIBRE_PLUGINS not in sys.path:
        sys.path.insert(0, CALIBRE_PLUGINS)
    try:
        import cPalmdoc  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None
    records = [text[i:i + RECORD] for i in range(0, len(text), RECORD)]
    codes = [cPalmdoc.compress(r) for r in records]
    decode = best_of(5, lambda: [cPalmdoc.decompress(c) for c in codes])
    sample = records[:64]
    compress = best_of(1, lambda: [cPalmdoc.compress(r) for r in sample])
    return len(text) / decode / 1e6, sum(map(len, sample)) / compress / 1e6


def txt2pdbdoc(text):
    """(decode MB/s, compress MB/s) of the whole process, medians of 5 runs."""
    tool = shutil.which("txt2pdbdoc")
    if not tool:
        return None
    with tempfile.TemporaryDirectory() as work:
        source, book, back = (os.path.join(work, n) for n in ("text.txt", "book.pdb", "back.txt"))
        with open(source, "wb") as f:
            f.write(text)

        def run(*args):
            start = time.perf_counter()
            # -d exits with 5 after a whole text whose last record is empty: its output counts.
            subprocess.run([tool, *args], capture_output=True, check=False)
            return time.perf_counter() - start

        compress = statistics.median(run("-b", "Text", source, book) for _ in range(5))
        decode = statistics.median(run("-d", book, back) for _ in range(5))
    return len(text) / decode / 1e6, len(text) / compress / 1e6


def main():
    if sys.argv[1:2] == ["--calibre"]:
        figures = calibre_here(texts()[sys.argv[2]])
        if figures is None:
            sys.exit(1)
        print(*figures)
        return
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build-bench/bin"
    mine = ours(bin_dir)
    print("\n== DOC codec beside its peers, MB of text per second (one core)")
    print("%-8s %10s %10s %10s | %12s %12s | %12s %12s" % (
        "text", "decode", "standard", "best", "calibre dec", "calibre enc", "txt2pdbdoc d", "txt2pdbdoc e"))
    for name, text in texts().items():
        if not text:
            print("%-8s (text not found)" % name)
            continue
        cal = calibre(name)
        t2p = txt2pdbdoc(text)
        if isinstance(cal, str):
            cal_decode = cal_encode = cal
        else:
            cal_decode = "%.0f" % cal[0] if cal else "-"
            cal_encode = "%.2f" % cal[1] if cal else "-"
        print("%-8s %10.0f %10.0f %10.0f | %12s %12s | %12s %12s" % (
            name, mine.get(name, 0), mine.get("standard_" + name, 0), mine.get("best_" + name, 0),
            cal_decode, cal_encode,
            "%.0f" % t2p[0] if t2p else "-", "%.1f" % t2p[1] if t2p else "-"))
    print("calibre: its C codec through Python (compress timed on 256 KB); txt2pdbdoc: whole process")


if __name__ == "__main__":
    main()
