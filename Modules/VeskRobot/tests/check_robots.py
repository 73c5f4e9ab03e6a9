#!/usr/bin/env python3
"""Reads a robots.txt with two readers written elsewhere, Python's urllib.robotparser and the
RFC 9309 reader Protego, and checks what each lets a robot fetch.

usage: check_robots.py FILE [--refuse URLPATH]... [--allow URLPATH]... [--cases CASEFILE]

URL paths are given as a robot requests them (percent-encoded where a URL needs it). A case file
holds one case a line: "refuse" or "allow", a TAB, then the URL path. Prints one line per wrong
answer (naming the reader) and exits 1 when there is one, 0 otherwise; 2 for bad arguments or a
missing reader.
"""
import sys
import urllib.robotparser

try:
    from protego import Protego
except ImportError:
    Protego = None

AGENT = "AnyBot"


def readers(text):
    python = urllib.robotparser.RobotFileParser()
    python.parse(text.splitlines())
    protego = Protego.parse(text)
    return [
        ("urllib.robotparser", lambda url: python.can_fetch(AGENT, url)),
        ("protego", lambda url: protego.can_fetch(url, AGENT)),
    ]


def cases_from(argv):
    cases = []
    args = argv[2:]
    if len(args) % 2:
        raise ValueError("an option lacks its value")
    for option, value in zip(args[0::2], args[1::2]):
        if option in ("--refuse", "--allow"):
            cases.append((option[2:], value))
        elif option == "--cases":
            with open(value, encoding="utf-8", newline="\n") as f:
                for line in f.read().split("\n"):
                    if line:
                        want, path = line.split("\t", 1)
                        if want not in ("refuse", "allow"):
                            raise ValueError("bad case line " + repr(line))
                        cases.append((want, path))
        else:
            raise ValueError("unknown option " + option)
    return cases


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if Protego is None:
        print("this python3 has no protego (apt-get install python3-protego)", file=sys.stderr)
        return 2
    try:
        cases = cases_from(argv)
    except (ValueError, OSError) as e:
        print(e, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        text = f.read().decode("utf-8")
    wrong = 0
    for name, can_fetch in readers(text):
        for want, path in cases:
            got = "allow" if can_fetch("http://site.test" + path) else "refuse"
            if got != want:
                print("%s: %s: expected %s, got %s" % (name, path, want, got))
                wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
