#!/usr/bin/env python3
"""Completes the linked page into an installable site that also starts offline.

    finish_site.py OUT_DIR WEB_SOURCE_DIR ICON_DIR

copies the web app manifest and the icons next to index.html, writes gzip copies of the
downloads (index.data.gz, ...) for servers that send a file's compressed copy to browsers
that accept it, and writes sw.js, the service worker, with the list of the site's files
and a cache name made from their contents: a new build gets a new cache.
"""
import gzip
import hashlib
import json
import os
import shutil
import sys

ICONS = ["icon-192.png", "icon-512.png", "favicon.ico"]
# What the page needs to start: its own files, then what the manifest points to.
SITE = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest"] + ICONS
COMPRESSED = ["index.data", "index.wasm", "index.js"]


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: finish_site.py OUT_DIR WEB_SOURCE_DIR ICON_DIR")
    out, src, icons = sys.argv[1:]
    shutil.copyfile(os.path.join(src, "manifest.webmanifest"), os.path.join(out, "manifest.webmanifest"))
    for name in ICONS:
        shutil.copyfile(os.path.join(icons, name), os.path.join(out, name))

    for name in COMPRESSED:
        with open(os.path.join(out, name), "rb") as f:
            body = f.read()
        # No name or time in the header: the same build gives the same bytes.
        write_if_changed(os.path.join(out, name + ".gz"), gzip.compress(body, 9, mtime=0))

    version = hashlib.sha256()
    for name in SITE:
        with open(os.path.join(out, name), "rb") as f:
            version.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(src, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    files = ", ".join(json.dumps(n) for n in ["./"] + SITE)
    worker = worker.replace("@BUILD_VERSION@", version.hexdigest()[:16]).replace("@BUILD_FILES@", files)
    write_if_changed(os.path.join(out, "sw.js"), worker.encode("utf-8"))


if __name__ == "__main__":
    main()
