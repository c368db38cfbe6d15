#!/usr/bin/env python3
"""Writes every character the game can show, so the page ships only those glyphs of the font.

Reads every string in the asset files (labels, dialogs, level texts) and the string literals
of the sources (messages built in code), and adds printable ASCII for numbers and
debug texts.
  collect_text.py OUT.txt ASSETS_DIR SRC_DIR
"""
import json
import os
import re
import sys

# A C++ string literal, with its escapes; raw strings are not used for shown text.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def strings_of(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, dict):
        for k, v in value.items():
            out.update(k)
            strings_of(v, out)
    elif isinstance(value, list):
        for v in value:
            strings_of(v, out)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    out_path, assets, sources = argv[1:]
    chars = set(chr(c) for c in range(0x20, 0x7F))
    files = 0
    for root, _, names in os.walk(assets):
        for name in sorted(names):
            path = os.path.join(root, name)
            if not name.endswith('.json'):
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            try:
                strings_of(json.loads(text), chars)
            except json.JSONDecodeError as e:
                # The game reports the broken file; whatever it might show is kept.
                sys.stderr.write(f'collect_text: {path}: {e}\n')
                chars.update(text)
            files += 1
    for root, _, names in os.walk(sources):
        for name in sorted(names):
            if not name.endswith(('.cpp', '.h')):
                continue
            with open(os.path.join(root, name), encoding='utf-8') as f:
                text = COMMENT.sub('', f.read())
            for m in LITERAL.finditer(text):
                chars.update(c for c in m.group(1) if ord(c) > 0x7E)
    if files == 0:
        sys.stderr.write(f'collect_text: no asset files under {assets}\n')
        return 1
    text = ''.join(sorted(c for c in chars if c.isprintable()))
    # Written only when it changes, so the font subset is not redone for nothing.
    try:
        with open(out_path, encoding='utf-8') as f:
            if f.read() == text:
                return 0
    except FileNotFoundError:
        pass
    with open(out_path, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
