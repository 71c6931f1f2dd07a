#!/usr/bin/env python3
"""Writes the zip fixtures of tests/archive with python3's zipfile, and for each a listing
(name, method, compressed size, uncompressed size, CRC-32, flags) read back by zipfile from
the central directory. Run from this folder; the outputs are committed."""
import io
import struct
import zipfile
import zlib

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 40


class Unseekable(io.RawIOBase):
    """A write-only sink without tell/seek, so zipfile writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def listing(path):
    with zipfile.ZipFile(path) as z:
        lines = []
        for i in z.infolist():
            lines.append("%s\t%d\t%d\t%d\t%08x\t%d" % (i.filename, i.compress_type,
                                                       i.compress_size, i.file_size, i.CRC,
                                                       i.flag_bits))
    with open(path + ".listing", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + ("\n" if lines else ""))


def patch_name(data, placeholder, raw):
    assert len(placeholder) == len(raw)
    assert data.count(placeholder) == 2  # local and central header
    return data.replace(placeholder, raw)


def basic():
    with zipfile.ZipFile("basic.zip", "w") as z:
        z.writestr("a.txt", b"stored bytes\n", zipfile.ZIP_STORED)
        z.writestr("dir/b.txt", TEXT, zipfile.ZIP_DEFLATED)
        z.writestr("dir/", b"")
        z.writestr("\u00fcnic\u00f6de/\u65e5\u672c.txt", b"utf-8 name\n", zipfile.ZIP_DEFLATED)
        z.writestr("empty.bin", b"", zipfile.ZIP_DEFLATED)
    listing("basic.zip")


def streamed():
    sink = Unseekable()
    # A fake descriptor inside the data: signature, CRC, then sizes that do not fit.
    trap = b"PK\x07\x08" + struct.pack("<III", 1, 2, 3) + b"after the trap\n"
    with zipfile.ZipFile(sink, "w") as z:
        z.writestr("stored.txt", b"plain\n" + trap * 3, zipfile.ZIP_STORED)
        z.writestr("deflated.txt", TEXT, zipfile.ZIP_DEFLATED)
        # Level 0 keeps the bytes as they are inside the deflate data, signature included.
        z.writestr(zipfile.ZipInfo("level0.bin"), trap * 5, zipfile.ZIP_DEFLATED, 0)
        z.writestr("last.txt", b"last\n", zipfile.ZIP_STORED)
    with open("streamed.zip", "wb") as f:
        f.write(bytes(sink.data))
    listing("streamed.zip")


def names():
    # Names without the UTF-8 flag, written by older tools in code page 437.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("XXXX.txt", b"cp437\n")
        info = zipfile.ZipInfo("YYYY.txt")
        uname = "\u0161\u010d\u0159.txt".encode("utf-8")
        raw = "\u00e4\u00f6\u00fc\u00df".encode("cp437") + b".txt"
        crc = zlib.crc32(raw)
        info.extra = struct.pack("<HHBI", 0x7075, 5 + len(uname), 1, crc) + uname
        z.writestr(info, b"unicode path\n")
        info = zipfile.ZipInfo("ZZZZ.txt")
        info.extra = struct.pack("<HHBI", 0x7075, 5 + len(uname), 1, crc ^ 1) + uname
        z.writestr(info, b"stale unicode path\n")
    data = buf.getvalue()
    data = patch_name(data, b"XXXX.txt", "\u00c7\u00e9\u2591\u03b1".encode("cp437") + b".txt")
    data = patch_name(data, b"YYYY.txt", raw)
    data = patch_name(data, b"ZZZZ.txt", "\u00e5\u00e5\u00e5\u00e5".encode("cp437") + b".txt")
    with open("names.zip", "wb") as f:
        f.write(data)
    listing("names.zip")


def empty():
    with zipfile.ZipFile("empty.zip", "w"):
        pass
    listing("empty.zip")


CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types"
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
R_DOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
R_IMG = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"
R_LINK = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"
R_STYLES = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"


def opc(path, main, main_type, extra_parts):
    ct = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
          '<Types xmlns="%s"><Default Extension="rels" '
          'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension=".xml" ContentType="application/xml"/>'
          '<Default Extension="png" ContentType="image/png"/>'
          '<Override PartName="/%s" ContentType="%s"/></Types>' % (CT_NS, main, main_type))
    rels = ('<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s" Target="%s"/></Relationships>' % (REL_NS, R_DOC, main))
    d = main.rsplit("/", 1)[0]
    part_rels = ('<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="%s">'
                 '<Relationship Id="rId1" Type="%s" Target="media/image1.png"/>'
                 '<Relationship Id="rId2" Type="%s" Target="../docProps/../%s/styles.xml"/>'
                 '<Relationship Id="rId3" Type="%s" Target="http://example.com/a?b#c" '
                 'TargetMode="External"/></Relationships>' % (REL_NS, R_IMG, R_STYLES, d, R_LINK))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", ct)
        z.writestr("_rels/.rels", rels)
        z.writestr(main, '<?xml version="1.0"?><doc/>')
        z.writestr("%s/_rels/%s.rels" % (d, main.rsplit("/", 1)[1]), part_rels)
        z.writestr("%s/styles.xml" % d, '<styles/>')
        z.writestr("%s/media/image1.png" % d, b"\x89PNG\r\n\x1a\n", zipfile.ZIP_STORED)
        for name, data in extra_parts:
            z.writestr(name, data)
    listing(path)


def nested():
    # An archive inside an archive, once deflated and once stored.
    with open("basic.zip", "rb") as f:
        inner = f.read()
    with zipfile.ZipFile("nested.zip", "w") as z:
        z.writestr("inner/deflated.zip", inner, zipfile.ZIP_DEFLATED)
        z.writestr("my file.zip", inner, zipfile.ZIP_STORED)
    listing("nested.zip")


ENTRIES = [("a.txt", b"alpha\n" * 3, zipfile.ZIP_STORED),
           ("b.txt", b"beta\n" * 50, zipfile.ZIP_DEFLATED),
           ("c.txt", b"gamma\n", zipfile.ZIP_DEFLATED)]


def write_zip64(z):
    for name, data, method in ENTRIES:
        info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
        info.compress_type = method
        with z.open(info, "w", force_zip64=True) as f:
            f.write(data)


def with_zip64_end(data):
    """Replaces the end record by ZIP64 end records, as a writer of a huge archive would."""
    end = data.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack("<HII", data[end + 10:end + 20])
    z64 = len(data[:end])
    rec = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, size, offset)
    loc = struct.pack("<IIQI", 0x07064B50, 0, z64, 1)
    eocd = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return data[:end] + rec + loc + eocd


def zip64():
    # ZIP64 fields in every local and central header, and the ZIP64 end records.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        write_zip64(z)
    with open("zip64.zip", "wb") as f:
        f.write(with_zip64_end(buf.getvalue()))
    listing("zip64.zip")
    # Written to a pipe: 64-bit data descriptors.
    sink = Unseekable()
    with zipfile.ZipFile(sink, "w") as z:
        write_zip64(z)
    with open("zip64-streamed.zip", "wb") as f:
        f.write(bytes(sink.data))
    listing("zip64-streamed.zip")


def damaged():
    # Stray bytes before, between and after entries, as an archive edited in place leaves
    # them; the central directory gives the right offsets.
    with open("gaps.zip", "wb") as f:
        f.write(b"MZ self-extracting stub\n" * 4)
        with zipfile.ZipFile(f, "w") as z:
            for name, data, method in ENTRIES:
                z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, method)
                z.fp.write(b"GARBAGE!!")
    listing("gaps.zip")
    # Streamed stored data that holds a data descriptor which is right in every field.
    head = b"forged descriptor ahead:"
    forged = head + b"PK\x07\x08" + struct.pack("<III", zlib.crc32(head), len(head), len(head))
    sink = Unseekable()
    with zipfile.ZipFile(sink, "w") as z:
        z.writestr(zipfile.ZipInfo("forged.bin", (2020, 1, 1, 0, 0, 0)), forged + b"tail\n")
        z.writestr(zipfile.ZipInfo("after.txt", (2020, 1, 1, 0, 0, 0)), b"after\n")
    with open("forged.zip", "wb") as f:
        f.write(bytes(sink.data))
    listing("forged.zip")


if __name__ == "__main__":
    basic()
    streamed()
    names()
    empty()
    nested()
    zip64()
    damaged()
    opc("min.docx", "word/document.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", [])
    opc("min.xlsx", "xl/workbook.xml",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
        [("xl/worksheets/sheet1.xml", "<worksheet/>")])
    opc("min.pptm", "ppt/presentation.xml",
        "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml", [])
