#!/usr/bin/env python3
"""Makes the benchmark inputs in a folder, once: about 50 MB each of English-like text, HTML pages and
binary (shared libraries of the system, Qt's first), and "small", the first 4 KB of the text; each
compressed with jlha's -lh5- into NAME.lzh, its raw -lh5- stream taken out into NAME.lh5 and wrapped as
a compressed item in NAME.item, and gzip-compressed into NAME.gz as a yardstick.

usage: make_inputs.py FOLDER [MEGABYTES]"""
import os
import random
import struct
import subprocess
import sys

WORDS = """the of and to in a is that for it as was with be by on not he this are or his from at which but
have an they you were her she there been one all we their has would when if so no will more what up out
about who them into some could him than time only its other new like then may these two people first any
very my now such our over man me even most made after also did many before must through back years where
much your way well down should because each just those how too little state good very make world still own
see men work long get here between both life being under never day same another know while last might us
great old year off come since against go came right used take three states himself few house use during
without again place american around however home small found thought went say part once general high upon
school every does got united left number course war until always away something fact though water less
public put think almost hand enough far took head yet government system better set told nothing night end
why called didn eyes find going look asked later knew point next city give group toward young let room
page window reader document viewer image table frame link text picture sound menu button print search
chapter section paragraph heading list figure index contents help guide""".split()

def zipf_words(rng, count):
    # Common words often, rare ones seldom: weights 1/rank.
    weights = [1.0 / (i + 1) for i in range(len(WORDS))]
    return rng.choices(WORDS, weights=weights, k=count)

def sentence(rng):
    words = zipf_words(rng, rng.randint(5, 22))
    words[0] = words[0].capitalize()
    for i in range(2, len(words) - 1):
        if rng.random() < 0.08:
            words[i] += ","
    return " ".join(words) + rng.choice([".", ".", ".", ".", "?", "!"])

def paragraph(rng):
    return " ".join(sentence(rng) for _ in range(rng.randint(2, 8)))

def make_text(path, size, rng):
    with open(path, "w") as f:
        written = 0
        while written < size:
            p = paragraph(rng) + "\n\n"
            f.write(p)
            written += len(p)

def make_html(path, size, rng):
    with open(path, "w") as f:
        written, page = 0, 0
        while written < size:
            page += 1
            parts = ["<HTML><HEAD><TITLE>%s</TITLE></HEAD>\n<BODY BGCOLOR=\"#FFFFFF\">\n" % sentence(rng)[:-1],
                     "<H1>%s</H1>\n" % " ".join(zipf_words(rng, 4)).title()]
            for _ in range(rng.randint(3, 9)):
                kind = rng.random()
                if kind < 0.5:
                    text = paragraph(rng)
                    if rng.random() < 0.5:
                        w = text.split(" ")
                        i = rng.randrange(len(w))
                        w[i] = '<A HREF="page%d.htm">%s</A>' % (rng.randint(1, 500), w[i])
                        text = " ".join(w)
                    parts.append("<P>%s</P>\n" % text)
                elif kind < 0.65:
                    parts.append("<H2>%s</H2>\n" % sentence(rng)[:-1])
                elif kind < 0.8:
                    items = "".join("<LI>%s\n" % sentence(rng) for _ in range(rng.randint(2, 7)))
                    parts.append("<UL>\n%s</UL>\n" % items)
                else:
                    rows = []
                    for _ in range(rng.randint(2, 6)):
                        cells = "".join("<TD>%s</TD>" % " ".join(zipf_words(rng, rng.randint(1, 4)))
                                        for _ in range(rng.randint(2, 5)))
                        rows.append("<TR>%s</TR>\n" % cells)
                    parts.append('<TABLE BORDER=1 CELLPADDING=2>\n%s</TABLE>\n' % "".join(rows))
            parts.append('<HR><A HREF="index.htm">Contents</A> | <A HREF="page%d.htm">Next</A>\n' % (page + 1))
            parts.append("</BODY></HTML>\n")
            text = "".join(parts)
            f.write(text)
            written += len(text)

def shared_libraries():
    """The shared libraries the dynamic linker knows, Qt's first, each file once, in a fixed order."""
    listing = subprocess.run(["ldconfig", "-p"], check=True, capture_output=True, text=True).stdout
    paths = sorted({os.path.realpath(line.split("=>")[-1].strip()) for line in listing.splitlines()
                    if "=>" in line})
    paths = [p for p in paths if os.path.isfile(p)]
    qt = [p for p in paths if os.path.basename(p).startswith("libQt6")]
    return qt + [p for p in paths if p not in qt]

def make_binary(path, size):
    with open(path, "wb") as out:
        written = 0
        for lib in shared_libraries():
            with open(lib, "rb") as f:
                data = f.read(size - written)
            out.write(data)
            written += len(data)
            if written >= size:
                break
        if written < size:
            raise SystemExit("not enough shared libraries for %d bytes of binary input" % size)

def make_small(path, folder):
    # A page's worth of text: expanding it costs next to nothing, so what a whole process takes is
    # mostly its start-up.
    with open(os.path.join(folder, "text"), "rb") as f, open(path, "wb") as out:
        out.write(f.read(4096))

def raw_lh5(archive):
    """The -lh5- stream of the only member of a level-2 archive (what jlha writes)."""
    d = open(archive, "rb").read()
    if d[20] != 2 or d[2:7] != b"-lh5-":
        raise SystemExit("%s: expected one -lh5- member with a level-2 header" % archive)
    packed, original = struct.unpack_from("<II", d, 7)
    start = struct.unpack_from("<H", d, 0)[0]
    return d[start:start + packed], original

def main():
    folder = sys.argv[1]
    size = int(float(sys.argv[2] if len(sys.argv) > 2 else 50) * 1000 * 1000)
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(5318)
    makers = {"text": lambda p: make_text(p, size, rng), "html": lambda p: make_html(p, size, rng),
              "binary": lambda p: make_binary(p, size), "small": lambda p: make_small(p, folder)}
    for name, make in makers.items():
        base = os.path.join(folder, name)
        if not os.path.exists(base + ".lh5"):
            make(base)
            if os.path.exists(base + ".lzh"):
                os.remove(base + ".lzh")
            subprocess.run(["jlha", "co5q", name + ".lzh", name], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            stream, original = raw_lh5(base + ".lzh")
            assert original == os.path.getsize(base)
            with open(base + ".lh5", "wb") as f:
                f.write(stream)
            print("%s: %d bytes, -lh5- %d bytes" % (name, original, len(stream)))
        if not os.path.exists(base + ".gz"):
            with open(base + ".gz", "wb") as f:
                subprocess.run(["gzip", "-9nc", name], cwd=folder, check=True, stdout=f)
        if not os.path.exists(base + ".item"):
            # The same stream as a compressed item, for timing the vqx tool as a whole process.
            data = open(base, "rb").read()
            stream = open(base + ".lh5", "rb").read()
            header = b"vqxC\x1aLH5" + struct.pack("<iBIi", len(data), 0, sum(data) & 0xFFFFFFFF, 0)
            with open(base + ".item", "wb") as f:
                f.write(header + stream)

if __name__ == "__main__":
    main()
