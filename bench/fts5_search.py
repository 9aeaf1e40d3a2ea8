#!/usr/bin/env python3
"""The peer of a later vqx search: a query on a saved SQLite FTS5 index of the same pages' text, with the
same matching rules (every word must be on a page, a word finds the words it begins, "a phrase" in quotes
its words in order, no regard to case), ranked by FTS5's bm25 with the title weighing more, and printed as
vqx prints: rank, member, title, matches, snippet.

usage: fts5_search.py build DB TEXT_DIR      TEXT_DIR holds NAME.txt files, the title on the first line
       fts5_search.py query DB WORDS... [--limit N]"""
import os
import re
import sqlite3
import sys


def build(db, text_dir):
    if os.path.exists(db):
        os.remove(db)
    con = sqlite3.connect(db)
    con.execute("CREATE VIRTUAL TABLE pages USING fts5(member UNINDEXED, title, body, "
                "tokenize = 'unicode61 remove_diacritics 0')")
    rows = []
    for name in sorted(os.listdir(text_dir)):
        with open(os.path.join(text_dir, name), encoding="utf-8") as f:
            title, _, body = f.read().partition("\n")
        rows.append((name[:-len(".txt")], title, body))
    con.executemany("INSERT INTO pages VALUES (?, ?, ?)", rows)
    con.execute("INSERT INTO pages(pages) VALUES ('optimize')")
    con.commit()
    con.close()


def match_expression(words):
    """Each word as a prefix; a quoted phrase as a phrase whose last word is a prefix."""
    terms = []
    for piece in re.findall(r'"[^"]*"?|[^\s"]+', " ".join(words)):
        tokens = re.findall(r"\w+", piece)
        if tokens:
            terms.append('"' + " ".join(tokens) + '" *')
    return " AND ".join(terms)


def query(db, args):
    limit = -1
    if "--limit" in args:
        at = args.index("--limit")
        limit = int(args[at + 1])
        del args[at:at + 2]
    expression = match_expression(args)
    if not expression:
        return 1
    con = sqlite3.connect(db)
    rows = con.execute("SELECT member, title, snippet(pages, 2, '', '', '...', 20) FROM pages "
                       "WHERE pages MATCH ? ORDER BY bm25(pages, 0.0, 10.0, 1.0) LIMIT ?", (expression, limit))
    out = []
    for rank, (member, title, snippet) in enumerate(rows, 1):
        out.append(f"{rank}\t{member}\t{title}\t\t{' '.join(snippet.split())}")
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))
    return 0 if out else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "query":
        sys.exit(query(sys.argv[2], sys.argv[3:]))
    else:
        sys.exit(__doc__)
