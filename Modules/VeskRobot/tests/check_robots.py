#!/usr/bin/env python3
"""Reads a robots.txt with Python's robots parser and checks what it lets a robot fetch.

usage: check_robots.py FILE [--refuse URLPATH]... [--allow URLPATH]...

URL paths are given as a robot requests them (percent-encoded). Prints one line per wrong answer
and exits 1 when there is one, 0 otherwise.
"""
import sys
import urllib.robotparser


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        lines = f.read().decode("utf-8").splitlines()
    parser = urllib.robotparser.RobotFileParser()
    parser.parse(lines)
    wrong = 0
    args = argv[2:]
    if len(args) % 2:
        print("an option lacks its path", file=sys.stderr)
        return 2
    for option, path in zip(args[0::2], args[1::2]):
        if option not in ("--refuse", "--allow"):
            print("unknown option " + option, file=sys.stderr)
            return 2
        want = option == "--allow"
        got = parser.can_fetch("AnyBot", "http://site.test" + path)
        if got != want:
            print("%s: expected %s, got %s" % (path, "allowed" if want else "refused", "allowed" if got else "refused"))
            wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
