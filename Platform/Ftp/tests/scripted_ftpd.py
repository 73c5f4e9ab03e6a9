"""A scripted FTP server for client tests: a normal pyftpdlib server whose handler can be told to
misbehave.

  python3 scripted_ftpd.py --port P --root DIR --user U --password PW --mode MODE [--listing FILE]

Modes:
  listing   every LIST answers with the bytes of FILE, read afresh for each request
  stall     RETR sends the first 4000 bytes of the file, then nothing more (the data connection
            stays open)
  idle      one second after login the control connection is closed with "421" 
  rawtype   TYPE A is acknowledged but files are stored and sent byte for byte, so that a test can
            see the line ends the client put on the wire
  longreply CWD is answered with a 550 reply of 200,000 characters
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class StallingDTP(DTPHandler):
    def push_with_producer(self, producer):
        chunk = producer.more()
        self.push(chunk[:4000])

    def close_when_done(self):
        pass


class ScriptedHandler(FTPHandler):
    mode = "plain"
    listing_file = None

    def ftp_LIST(self, path):
        if self.mode != "listing":
            return FTPHandler.ftp_LIST(self, path)
        with open(self.listing_file, "rb") as f:
            data = f.read()
        self.push_dtp_data(data, isproducer=False, cmd="LIST")
        return path

    def ftp_TYPE(self, line):
        FTPHandler.ftp_TYPE(self, line)
        if self.mode == "rawtype":
            self._current_type = "i"

    def on_login(self, username):
        if self.mode == "idle":
            self.ioloop.call_later(1.0, self.handle_timeout, _errback=self.handle_error)

    def ftp_CWD(self, path):
        if self.mode == "longreply":
            self.respond("550 " + "x" * 200000)
            return None
        return FTPHandler.ftp_CWD(self, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mode", default="plain")
    parser.add_argument("--listing")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    ScriptedHandler.authorizer = authorizer
    ScriptedHandler.mode = args.mode
    ScriptedHandler.listing_file = args.listing
    if args.mode == "stall":
        ScriptedHandler.dtp_handler = StallingDTP
    server = FTPServer(("127.0.0.1", args.port), ScriptedHandler)
    server.serve_forever()


if __name__ == "__main__":
    main()
