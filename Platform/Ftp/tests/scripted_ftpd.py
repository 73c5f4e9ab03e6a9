"""A scripted FTP server for client tests: a normal pyftpdlib server whose handler can be told to
misbehave.

  python3 scripted_ftpd.py --port-file F --root DIR --user U --password PW --mode MODE [--listing FILE]

The server listens on 127.0.0.1 on a port the system picks, and writes that port's number to F once
it listens (or on --port P when that is given instead).

Modes:
  stock     the stock pyftpdlib handler, unchanged
  listing   every LIST answers with the bytes of FILE, read afresh for each request
  stall     RETR sends the first 4000 bytes of the file, then nothing more (the data connection
            stays open)
  idle      one second after login the control connection is closed with "421" 
  rawtype   TYPE A is acknowledged but files are stored and sent byte for byte, so that a test can
            see the line ends the client put on the wire
  longreply CWD is answered with a 550 reply of 200,000 characters
  endless   every LIST streams listing lines without end
  trickle   RETR sends 3 bytes a second
  echo      CWD to a missing folder is answered with a 550 reply that repeats the password, raw
  bytes     names are passed through as bytes (not UTF-8 names stay as they are on disk)
  storeonly the user may store, list and read but not rename or delete
  halfsize  SIZE is refused; RETR sends the first half of the file, then ends the transfer as
            complete (226)
  slowcwd   every LIST answers with the bytes of FILE; every CWD is answered after one second
  tricklegreeting  the greeting "220 Welcome" goes out one byte every 0.4 seconds
  endlessgreeting  the greeting is "220-" lines without end, one every 20 ms
  nopwd     PWD is not implemented (502), and the user starts in the folder "home" of the root, so
            that "/x" and the login folder's "x" are two folders
  relpwd    as nopwd, but PWD answers with the relative name "home"
  droplist  every LIST is answered with "421" and the control connection is closed
"""

import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class StallingDTP(DTPHandler):
    def push_with_producer(self, producer):
        chunk = producer.more()
        self.push(chunk[:4000])

    def close_when_done(self):
        pass


class EndlessListing:
    def __init__(self):
        self.n = 0

    def more(self):
        lines = []
        for _ in range(200):
            self.n += 1
            lines.append("-rw-r--r--    1 owner    group   10 Jan 01 12:00 f%d.txt\r\n" % self.n)
        return "".join(lines).encode()


class TrickleDTP(DTPHandler):
    def push_with_producer(self, producer):
        data = b""
        chunk = producer.more()
        while chunk:
            data += chunk
            chunk = producer.more()
        self._trickle = data
        self._trickle_at = 0
        self._send_trickle()

    def _send_trickle(self):
        if self._closed:
            return
        piece = self._trickle[self._trickle_at:self._trickle_at + 3]
        self._trickle_at += 3
        if piece:
            self.push(piece)
            self.ioloop.call_later(1.0, self._send_trickle, _errback=self.handle_error)

    def close_when_done(self):
        pass


class ScriptedHandler(FTPHandler):
    mode = "plain"
    listing_file = None
    echoed_password = ""

    def ftp_LIST(self, path):
        if self.mode == "droplist":
            self.respond("421 Service closing: no listing today.")
            self.close_when_done()
            return None
        if self.mode == "endless":
            self.push_dtp_data(EndlessListing(), isproducer=True, cmd="LIST")
            return path
        if self.mode not in ("listing", "slowcwd"):
            return FTPHandler.ftp_LIST(self, path)
        with open(self.listing_file, "rb") as f:
            data = f.read()
        self.push_dtp_data(data, isproducer=False, cmd="LIST")
        return path

    def push(self, s):
        # Replies of our own may be bytes; names given back keep the bytes they came with.
        if isinstance(s, str):
            s = s.encode("utf8", "surrogateescape" if self.mode == "bytes" else "strict")
        super(FTPHandler, self).push(s)

    def ftp_TYPE(self, line):
        FTPHandler.ftp_TYPE(self, line)
        if self.mode == "rawtype":
            self._current_type = "i"

    def ftp_PWD(self, line):
        if self.mode == "nopwd":
            self.respond("502 Command not implemented.")
            return
        if self.mode == "relpwd":
            self.respond('257 "home" is the current directory.')
            return
        return FTPHandler.ftp_PWD(self, line)

    def on_login(self, username):
        if self.mode in ("nopwd", "relpwd") and self.fs.isdir(self.fs.ftp2fs("/home")):
            self.fs.cwd = "/home"
        if self.mode == "idle":
            self.ioloop.call_later(1.0, self.handle_timeout, _errback=self.handle_error)

    def handle(self):
        if self.mode == "tricklegreeting":
            self._greeting = b"220 Welcome\r\n"
            self._trickle_greeting()
            return
        if self.mode == "endlessgreeting":
            self._endless_greeting()
            return
        FTPHandler.handle(self)

    def _trickle_greeting(self):
        if self._closed or not self._greeting:
            return
        self.push(self._greeting[:1])
        self._greeting = self._greeting[1:]
        self.ioloop.call_later(0.4, self._trickle_greeting, _errback=self.handle_error)

    def _endless_greeting(self):
        if self._closed:
            return
        self.push(b"220-Endless welcome text from the server\r\n")
        self.ioloop.call_later(0.02, self._endless_greeting, _errback=self.handle_error)

    def ftp_SIZE(self, path):
        if self.mode == "halfsize":
            self.respond("502 SIZE not implemented.")
            return None
        return FTPHandler.ftp_SIZE(self, path)

    def ftp_CWD(self, path):
        if self.mode == "slowcwd":
            def answer():
                if not self._closed:
                    FTPHandler.ftp_CWD(self, path)
            self.ioloop.call_later(1.0, answer, _errback=self.handle_error)
            return path
        if self.mode == "longreply":
            self.respond("550 " + "x" * 200000)
            return None
        if self.mode == "echo" and not self.fs.isdir(path):
            self.push(("550 " + "y" * 400 + " no folder for the password " + self.echoed_password + " sorry\r\n").encode("utf8"))
            return None
        return FTPHandler.ftp_CWD(self, path)


class HalfDTP(DTPHandler):
    def push_with_producer(self, producer):
        if getattr(self, "file_obj", None) is None:  # a listing goes whole
            return DTPHandler.push_with_producer(self, producer)
        data = b""
        chunk = producer.more()
        while chunk:
            data += chunk
            chunk = producer.more()
        self.push(data[:len(data) // 2])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mode", default="plain")
    parser.add_argument("--listing")
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO if args.mode == "stock" else logging.WARNING, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    perm = "elrw" if args.mode == "storeonly" else "elradfmwMT"
    authorizer.add_user(args.user, args.password, args.root, perm=perm)
    ScriptedHandler.echoed_password = args.password
    if args.mode == "bytes":
        ScriptedHandler.unicode_errors = "surrogateescape"
    ScriptedHandler.authorizer = authorizer
    ScriptedHandler.mode = args.mode
    ScriptedHandler.listing_file = args.listing
    if args.mode == "stall":
        ScriptedHandler.dtp_handler = StallingDTP
    if args.mode == "trickle":
        ScriptedHandler.dtp_handler = TrickleDTP
    if args.mode == "halfsize":
        ScriptedHandler.dtp_handler = HalfDTP
    if args.mode == "stock":
        FTPHandler.authorizer = authorizer
        server = FTPServer(("127.0.0.1", args.port), FTPHandler)
    else:
        server = FTPServer(("127.0.0.1", args.port), ScriptedHandler)
    if args.port_file:
        # Written whole, then renamed: a reader sees no file or the whole number.
        with open(args.port_file + ".part", "w") as out:
            out.write(str(server.address[1]))
        os.rename(args.port_file + ".part", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
