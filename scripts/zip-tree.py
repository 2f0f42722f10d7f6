#!/usr/bin/env python3
"""Zips a folder the same way on every machine: the entries sorted, under one top folder,
dated SOURCE_DATE_EPOCH (else 1980-01-01), with modes 0755 or 0644 whatever the umask.
    zip-tree.py OUT.zip FOLDER TOP_NAME"""
import os
import sys
import time
import zipfile


def main() -> None:
    out, folder, top = sys.argv[1:4]
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), 315532800)
    date = time.gmtime(epoch)[:6]
    entries = []
    for parent, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(parent, name)
            entries.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    entries.sort()
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for name, path in [("", folder)] + entries:
            is_dir = os.path.isdir(path)
            info = zipfile.ZipInfo(f"{top}/{name}" + ("/" if is_dir and name else ""), date)
            executable = is_dir or os.stat(path).st_mode & 0o100
            info.external_attr = ((0o40000 if is_dir else 0o100000) | (0o755 if executable else 0o644)) << 16
            info.create_system = 3  # Unix, so that the modes above are read
            if is_dir:
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as source:
                    archive.writestr(info, source.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
