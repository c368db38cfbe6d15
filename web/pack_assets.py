#!/usr/bin/env python3
"""Copies the asset folder for the page with the JSON files' layout whitespace removed.

Only whitespace between tokens goes; strings and numbers are kept byte for byte, so the game
reads the same values. Files the folder no longer has are removed from the copy.
  pack_assets.py ASSETS_DIR OUT_DIR STAMP
"""
import json
import os
import shutil
import sys


def compact(text):
    """JSON text without the whitespace outside strings; None if a string never ends."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            if j >= n:
                return None
            out.append(text[i:j + 1])
            i = j + 1
        elif c in ' \t\r\n':
            i += 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    src, dst, stamp = argv[1:]
    if not os.path.isdir(src):
        sys.stderr.write(f'pack_assets: no asset folder {src}\n')
        return 1
    kept = set()
    before = after = 0
    for root, _, names in os.walk(src):
        rel = os.path.relpath(root, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for name in names:
            s = os.path.join(root, name)
            d = os.path.normpath(os.path.join(dst, rel, name))
            kept.add(d)
            data = open(s, 'rb').read()
            before += len(data)
            if name.endswith('.json'):
                try:
                    small = compact(data.decode('utf-8'))
                except UnicodeDecodeError:
                    small = None
                # A file that is not plain JSON text goes as it is; the game reports it.
                if small is not None:
                    try:
                        same = json.loads(small) == json.loads(data)
                    except ValueError:
                        same = None
                    if same is False:
                        sys.stderr.write(f'pack_assets: packing changed the values of {s}\n')
                        return 1
                    data = small.encode('utf-8')
            after += len(data)
            if not os.path.exists(d) or open(d, 'rb').read() != data:
                with open(d, 'wb') as f:
                    f.write(data)
            shutil.copymode(s, d)
    for root, dirs, names in os.walk(dst, topdown=False):
        for name in names:
            p = os.path.normpath(os.path.join(root, name))
            if p not in kept:
                os.remove(p)
        if root != dst and not os.listdir(root):
            os.rmdir(root)
    with open(stamp, 'w') as f:
        f.write(f'{before} {after}\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
