#!/usr/bin/env python3
"""Writes zip archives for the tests with Python's zipfile, an archive writer independent of the
program's reader, and edits their headers where a test needs a damaged or hostile archive.

usage: zip_fixture.py OUT.zip [options] MEMBER=SOURCE ...
  SOURCE       a file to store under the path MEMBER, or zeros:N for N zero bytes
  --stored     store members uncompressed (default: deflate)
  --many N     add N more empty members pad/N.txt
  --declare MEMBER=N   record N as the member's size, in its local and central headers
  --flags MEMBER=BITS  set these bits in the member's general-purpose flags (1: encrypted)
  --crc MEMBER         record a wrong CRC-32 for the member
  --zip64      write every member with Zip64 records (zipfile's force_zip64)
"""
import struct
import sys
import zipfile


def main(argv):
    out = argv[0]
    method = zipfile.ZIP_DEFLATED
    members, edits, many, zip64 = [], [], 0, False
    i = 1
    while i < len(argv):
        arg = argv[i]
        if arg == "--stored":
            method = zipfile.ZIP_STORED
        elif arg == "--zip64":
            zip64 = True
        elif arg == "--many":
            i += 1
            many = int(argv[i])
        elif arg in ("--declare", "--flags", "--crc"):
            i += 1
            edits.append((arg, argv[i]))
        else:
            name, source = arg.split("=", 1)
            members.append((name, source))
        i += 1

    with zipfile.ZipFile(out, "w", compression=method) as archive:
        for name, source in members:
            if source.startswith("zeros:"):
                data = bytes(int(source[6:]))
            else:
                with open(source, "rb") as f:
                    data = f.read()
            if zip64:
                with archive.open(name, "w", force_zip64=True) as member:
                    member.write(data)
            else:
                archive.writestr(name, data)
        for n in range(many):
            archive.writestr("pad/%d.txt" % n, b"")

    if edits:
        edit_headers(out, edits)


def edit_headers(path, edits):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    with zipfile.ZipFile(path) as archive:
        infos = {info.filename: info for info in archive.infolist()}
    central = {}
    pos = data.rfind(b"PK\x05\x06")
    offset = struct.unpack_from("<I", data, pos + 16)[0]
    while data[offset:offset + 4] == b"PK\x01\x02":
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, offset + 28)
        name = data[offset + 46:offset + 46 + name_len].decode("utf-8")
        central[name] = offset
        offset += 46 + name_len + extra_len + comment_len

    for kind, value in edits:
        name, _, number = value.partition("=")
        local, entry = infos[name].header_offset, central[name]
        if kind == "--declare":
            struct.pack_into("<I", data, local + 22, int(number))
            struct.pack_into("<I", data, entry + 24, int(number))
        elif kind == "--flags":
            for at in (local + 6, entry + 8):
                struct.pack_into("<H", data, at, struct.unpack_from("<H", data, at)[0] | int(number))
        elif kind == "--crc":
            for at in (local + 14, entry + 16):
                struct.pack_into("<I", data, at, struct.unpack_from("<I", data, at)[0] ^ 0x5A5A5A5A)

    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
