#!/usr/bin/env python3
"""Prints the fields of a Windows shortcut (.lnk), one "name: value" a line:
target (the LinkInfo's local base path), name (the description),
relative_path, working_dir, arguments, icon_location; only those present.

The layout is the Shell Link binary format: a 76-byte header whose link
flags say which parts follow, the item ID list (skipped by its size), the
LinkInfo block, then the string data, each a 16-bit count of characters
followed by the characters (UTF-16LE when the IsUnicode flag is set).
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def fields(data):
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    out = {}
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        size, header_size, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, at)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            end = data.index(b"\0", at + base_offset)
            out["target"] = data[at + base_offset:end].decode("latin-1")
        at += size
    unicode = bool(flags & IS_UNICODE)
    for flag, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative_path"),
                       (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON_LOCATION, "icon_location")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            size = count * 2 if unicode else count
            raw = data[at:at + size]
            # Some writers count a terminating NUL in the length.
            text = raw.decode("utf-16-le") if unicode else raw.decode("latin-1")
            out[name] = text.rstrip("\0")
            at += size
    return out


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        for key, value in fields(f.read()).items():
            print(f"{key}: {value}")
