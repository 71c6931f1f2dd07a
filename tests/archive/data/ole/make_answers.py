#!/usr/bin/python3
"""Writes <file>.olefile for each compound file named: python3-olefile's view of it, one line
per directory entry (path with '/' between names, kind, size, CRC-32 of the stream's bytes;
control characters of names as \\xNN), then the code page (as the unsigned 16-bit value it is)
and the summary title, subject, author and keywords decoded with that code page."""
import sys
import zlib

import olefile


def escape(name):
    return "".join("\\x%02x" % ord(c) if ord(c) < 32 else c for c in name)


for path in sys.argv[1:]:
    ole = olefile.OleFileIO(path)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        if ole.get_type(name) == olefile.STGTY_STREAM:
            data = ole.openstream(name).read()
            lines.append("%s\tstream\t%d\t%08x" % (escape(name), len(data), zlib.crc32(data)))
        else:
            lines.append("%s\tstorage\t0\t0" % escape(name))
    meta = ole.get_metadata()
    codepage = meta.codepage & 0xFFFF
    encoding = "utf-8" if codepage == 65001 else "cp%d" % codepage
    lines.append("codepage\t%d" % codepage)
    for field in ("title", "subject", "author", "keywords"):
        value = getattr(meta, field) or b""
        lines.append("%s\t%s" % (field, value.decode(encoding)))
    with open(path + ".olefile", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
