#!/usr/bin/env python3
"""Compare `vqx text PAGE` with `w3m -dump` of the same page, word by word.

Usage: compare_text_with_w3m.py VQX PAGE_OR_FOLDER... [--width N] [--context N] [--max N] [--raw]

Both texts are cut into words at white space (the no-break space counts as white space), so that line
breaking, indentation and the spacing between blocks do not count; what is left are lost, added, glued
or split words and different characters. Both sides read the page as Latin-1, as the viewer reads
every page. Unless --raw is given, what w3m draws for things this viewer shows by other means is
dropped first: box-drawing rules and borders, form-control brackets and "[IMG]"; list bullets and
numbers at the start of a line are dropped from both sides. The ALT texts that w3m writes for images
stay, and show up as words that we lack.

A second check compares the line breaks, with our text taken at a width at which nothing wraps:
"joined" marks a place where w3m starts a block or a new line and we run on, "split" a place where
we break the line and w3m runs on.

Each page gets a summary line, then the differences with a few words of context. The exit status is
0; this is a tool for reading, not a test.
"""

import argparse
import difflib
import os
import re
import subprocess
import sys

# What w3m draws in place of things the viewer shows by other means (or not at all as text).
BOX_CHARS = re.compile("[\u2500-\u257f\u2580-\u259f]")
W3M_CONTROL = re.compile(r"\[[ _]*\]|\[\*\]|\[X\]|\(\*\)|\( \)|\[IMG\]")


def run(cmd, env=None):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def words(text):
    return text.split()


def clean_w3m(text):
    lines = []
    for line in text.splitlines():
        line = BOX_CHARS.sub(" ", line)
        line = W3M_CONTROL.sub(" ", line)
        lines.append(line)
    return drop_markers("\n".join(lines))


def drop_markers(text):
    """The bullet or number of a list item that w3m writes is not part of a copied selection. A
    bullet, or a number with a full stop, at the start of a line is dropped from both sides, so that
    a heading such as "1. Report choices" still counts the same on both."""
    marker = re.compile(r"^(\s*)([•◦▪□■○●☆*]|\d+\.)\s+")
    return "\n".join(marker.sub(r"\1", line) for line in text.splitlines())


def show_diff(ours, theirs, context, limit):
    matcher = difflib.SequenceMatcher(None, theirs, ours, autojunk=False)
    shown = 0
    differing = 0
    out = []
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            continue
        differing += max(i2 - i1, j2 - j1)
        if shown < limit:
            before = " ".join(theirs[max(0, i1 - context):i1])
            after = " ".join(theirs[i2:i2 + context])
            out.append("  %s  ...%s [w3m: %s] [vqx: %s] %s..." % (
                tag, before, " ".join(theirs[i1:i2]), " ".join(ours[j1:j2]), after))
        shown += 1
    if shown > limit:
        out.append("  ... and %d more differences" % (shown - limit))
    return differing, out


def line_starts(text):
    """The words of a text and the word indexes at which its lines start; with the line length of
    each line before such a start."""
    flat, starts = [], {}
    previous = None
    for line in text.splitlines():
        ws = line.split()
        if not ws:
            previous = 0
            continue
        starts[len(flat)] = previous
        previous = len(line.rstrip())
        flat.extend(ws)
    return flat, starts


def line_breaks(our_text, w3m_text, limit):
    """Line breaks that one side has and the other has not. Our text is taken at a width so large
    that no line wraps, so each of our line breaks is a hard one; a w3m line starts a hard break when
    a blank line or a line well short of the 200 columns comes before it. "joined" lists the places
    where w3m breaks the line and we run on, "split" where we break and w3m runs on."""
    ours, our_starts = line_starts(our_text)
    theirs, their_starts = line_starts(w3m_text)
    matcher = difflib.SequenceMatcher(None, theirs, ours, autojunk=False)
    to_ours, to_theirs = {}, {}
    for block in matcher.get_matching_blocks():
        for k in range(block.size):
            to_ours[block.a + k] = block.b + k
            to_theirs[block.b + k] = block.a + k

    def context(words, pos):
        return "...%s | %s..." % (" ".join(words[max(0, pos - 6):pos]), " ".join(words[pos:pos + 6]))

    joined, split = [], []
    for index, previous in sorted(their_starts.items()):
        hard = previous is None or previous < 150
        # Only words that match on both sides, with their neighbours, say anything about breaks.
        if hard and index in to_ours and index - 1 in to_ours and to_ours[index] not in our_starts \
                and to_ours[index - 1] == to_ours[index] - 1:
            joined.append("  joined: " + context(ours, to_ours[index]))
    for index in sorted(our_starts):
        if index in to_theirs and index - 1 in to_theirs and to_theirs[index] not in their_starts \
                and to_theirs[index - 1] == to_theirs[index] - 1:
            split.append("  split: " + context(ours, index))
    return joined[:limit], split[:limit], len(joined), len(split)


def pages_of(paths):
    for p in paths:
        if os.path.isdir(p):
            for folder, _, files in sorted(os.walk(p)):
                for f in sorted(files):
                    if f.lower().endswith((".htm", ".html")):
                        yield os.path.join(folder, f)
        else:
            yield p


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vqx")
    parser.add_argument("pages", nargs="+")
    parser.add_argument("--width", type=int, default=800)
    parser.add_argument("--context", type=int, default=4)
    parser.add_argument("--max", type=int, default=12, help="differences shown per page")
    parser.add_argument("--raw", action="store_true", help="keep w3m's markers, rules and borders")
    args = parser.parse_args()

    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    total = 0
    for page in pages_of(args.pages):
        rc, ours, err = run([args.vqx, "text", page, "--width", str(args.width)], env)
        if rc != 0:
            print("%s: vqx text failed (%d): %s" % (page, rc, err.strip()))
            continue
        rc, theirs, err = run(["w3m", "-dump", "-cols", "200", "-I", "ISO-8859-1", "-O", "UTF-8",
                               "-T", "text/html", page])
        if rc != 0:
            print("%s: w3m failed (%d): %s" % (page, rc, err.strip()))
            continue
        if not args.raw:
            theirs = clean_w3m(theirs)
            ours = drop_markers(ours)
        differing, lines = show_diff(words(ours), words(theirs), args.context, args.max)
        rc, unwrapped, err = run([args.vqx, "text", page, "--width", "8000"], env)
        if not args.raw:
            unwrapped = drop_markers(unwrapped)
        joined, split, joins, splits = line_breaks(unwrapped, theirs, args.max)
        total += differing
        print("%s: %d words differ, %d joined lines, %d split lines" % (page, differing, joins, splits))
        for line in lines + joined + split:
            print(line)
    print("total: %d words differ" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
