#!/usr/bin/env python3
"""The README's sections that the user guide holds, taken from docs/guide.md as they are written there.

    readme.py GUIDE README          rewrites README between its two guide markers
    readme.py --check GUIDE README  only says whether README is as the guide gives it (status 1 if not)

A link to a section of the guide that the README leaves out points into the guide itself."""
import re
import sys

SECTIONS = ["The command line", "The file manager's menu entries"]
BEGIN = "<!-- From docs/guide.md (make readme): edit the sections below there. -->"
END = "<!-- End of the sections from docs/guide.md. -->"


def slug(title):
    """The identifier GitHub and pandoc's gfm_auto_identifiers give a heading."""
    return re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")


def sections(guide):
    """The guide's lines of each section named in SECTIONS, with its subsections."""
    lines = guide.split("\n")
    chosen = []
    for title in SECTIONS:
        start = next((i for i, line in enumerate(lines) if line == "## " + title), None)
        if start is None:
            sys.exit(f"readme.py: the guide has no section \"{title}\"")
        end = next((i for i in range(start + 1, len(lines)) if re.match(r"^#{1,2} ", lines[i])), len(lines))
        chosen.append("\n".join(lines[start:end]).rstrip("\n"))
    return "\n\n".join(chosen) + "\n"


def with_guide_links(text):
    kept = {slug(m.group(1)) for m in re.finditer(r"^#+ (.*)$", text, re.M)}
    return re.sub(r"\]\(#([\w-]+)\)", lambda m: m.group(0) if m.group(1) in kept else f"](docs/guide.md#{m.group(1)})",
                  text)


def main(argv):
    check = argv[:1] == ["--check"]
    if check:
        argv = argv[1:]
    if len(argv) != 2:
        sys.exit(__doc__)
    guide_path, readme_path = argv
    with open(guide_path, encoding="utf-8") as f:
        part = with_guide_links(sections(f.read()))
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    if BEGIN not in readme or END not in readme:
        sys.exit(f"readme.py: {readme_path} has no lines \"{BEGIN}\" and \"{END}\"")
    head, rest = readme.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    wanted = head + BEGIN + "\n\n" + part + "\n" + END + tail
    if check:
        if wanted != readme:
            print(f"{readme_path} is not as {guide_path} gives it: edit the guide, then run make readme")
            return 1
        return 0
    if wanted != readme:
        with open(readme_path, "w", encoding="utf-8") as f:
            f.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
