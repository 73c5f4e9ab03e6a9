#!/usr/bin/env python3
"""Strict check of a channel file: UTF-8 without byte-order mark, every line after the
declaration parsed by a strict XML parser. Prints what the file says, one fact a line:
PATH=VALUE with CR, LF and backslash written as \\r, \\n, \\\\ (the parser has turned every line end
inside a text into LF). Exit status 1 with the reason on standard error when the file is broken."""
import sys
import xml.etree.ElementTree as ET


def esc(text):
    return (text or "").replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def main(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        sys.exit("byte-order mark at the start")
    text = data.decode("utf-8")  # strict: raises on a bad byte
    first_end = min([i for i in (text.find("\r"), text.find("\n")) if i >= 0], default=-1)
    if first_end < 0:
        sys.exit("no line after the declaration")
    declaration, rest = text[:first_end], text[first_end:]
    print("declaration=" + esc(declaration))
    root = ET.fromstring(rest)
    def dump(element, prefix):
        for name in sorted(element.attrib):
            print(f"{prefix}@{name}={esc(element.attrib[name])}")
        if element.text and element.text.strip():
            print(f"{prefix}={esc(element.text)}")
        counts = {}
        for child in element:
            counts[child.tag] = counts.get(child.tag, 0) + 1
            dump(child, f"{prefix}/{child.tag}[{counts[child.tag]}]")
    dump(root, root.tag)


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as e:  # noqa: BLE001 - any failure is a broken file
        sys.exit(f"{type(e).__name__}: {e}")
