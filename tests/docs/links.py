#!/usr/bin/env python3
"""Every relative link of the Markdown pages names a file that exists and,
with #anchor, a heading of that file.
    links.py FILE.md..."""
import os
import re
import sys


def slug(heading):
    # Headings become anchors as on the usual Markdown hosts: lower case,
    # punctuation dropped, blanks turned into '-'.
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, fenced = set(), False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                fenced = not fenced
            if not fenced and line.startswith("#"):
                found.add(slug(line.lstrip("#")))
    return found


failed = 0
for page in sys.argv[1:]:
    with open(page, encoding="utf-8") as f:
        text = f.read()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        file, _, anchor = target.partition("#")
        path = os.path.normpath(os.path.join(os.path.dirname(page), file)) if file else page
        if not os.path.exists(path):
            print(f"FAIL {page}: link to {target}: no file {path}")
            failed += 1
        elif anchor and path.endswith(".md") and anchor not in anchors(path):
            print(f"FAIL {page}: link to {target}: no heading #{anchor} in {path}")
            failed += 1
print(f"links: {len(sys.argv) - 1} pages, {failed} broken")
sys.exit(1 if failed else 0)
