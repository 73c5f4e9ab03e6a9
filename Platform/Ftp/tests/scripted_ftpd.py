"""A scripted FTP server for client tests: a normal pyftpdlib server whose handler can be told to
misbehave.

  python3 scripted_ftpd.py --port-file F --root DIR --user U --password PW --mode MODE [--listing FILE]
                           [--delay SECONDS] [--reply TEXT] [--bytes N]

The server listens on 127.0.0.1 on a port the system picks, and writes that port's number to F once
it listens (or on --port P when that is given instead).

Modes:
  stock     the stock pyftpdlib handler, unchanged
  listing   every LIST answers with the bytes of FILE, read afresh for each request
  stall     RETR sends the first 4000 bytes of the file, then nothing more (the data connection
            stays open); with --reply, the server then answers it (after a "421" it closes the
            control connection)
  retrabort RETR sends the first 4000 bytes of the file, then the server resets the data
            connection and at once answers --reply ("426 Failure reading the local file." by
            default)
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
  tricklegreeting  the greeting "220 Welcome" goes out one byte every 0.4 seconds
  endlessgreeting  the greeting is "220-" lines without end, one every 20 ms
  nogreeting  the connection is accepted and nothing is ever sent on it
  nopwd     PWD is not implemented (502), and the user starts in the folder "home" of the root, so
            that "/x" and the login folder's "x" are two folders
  relpwd    as nopwd, but PWD answers with the relative name "home"
  pwdstall  PWD (asked right after the login) is never answered
  liststall  LIST is never answered
  droplist  every LIST is answered with "421" and the control connection is closed
  smallsize SIZE answers half the file's size
  negsize   SIZE answers -1
  size550   SIZE is refused with 550 for every file
  announce  SIZE is refused (502); the reply that opens a RETR announces half the file's size
  longretr  RETR sends the file, then as many bytes again, and ends the transfer as complete
  endlessretr  SIZE is refused (502); RETR sends bytes without end
  slowretr  RETR sends 4 KiB every 0.2 seconds
  slowstor  STOR takes 4 KiB every 0.05 seconds (the server reads no faster, and its data
            connections take in no more than a few KiB before the server reads them)
  steadystor  STOR takes 1 KiB every 0.1 seconds (about 10 KB a second; its data connections take
            in no more than a few KiB before the server reads them)
  busy421   the greeting is "421 Too many users" and the connection is closed
  user421   USER is answered with "421" and the connection is closed
  cwd421    CWD into a path that holds "trap" is answered with "421" and the connection is closed
  cwdstall  CWD into a path that holds "trap" is never answered
  cwdendless  CWD into a path that holds "trap" is answered with "550-" lines without end
  cwd550    CWD into a path that holds "trap" is refused with "550"
  type150   TYPE is answered with "150", a reply of the wrong kind
  list550   LIST of a folder that holds an entry named "nolist" is refused with "550 Cannot list
            this folder." or with --reply (changing into it works)
  stor421   STOR is answered with "421" (before the file is touched) and the connection is closed
  dropsecond  as stor421, for the second STOR of each connection only
  mkd421    MKD is answered with "421" and the connection is closed
  quota421  STOR takes 64 KiB, then the server answers "421" and closes both connections
  storcut   STOR is answered "150"; the server takes --bytes bytes of the upload (64 KiB by
            default) and reads no more; --delay seconds later (at once by default) it answers
            --reply ("421 Disk quota exceeded, closing control connection." by default): after a
            "421" it closes both connections, after another reply it leaves both open
  storreset as storcut, but the server answers nothing: it resets the data connection
  storabort as storcut, but the server first resets the data connection, then answers --reply
            ("451 Failure writing to local file." by default) at once, as a server that cannot
            write the file does; after a "421" it closes the control connection
  storreply STOR is answered with --reply (its lines, when it has several) and nothing more; the
            data connection is taken but never read
  storsilent  STOR is never answered; the data connection is taken but never read
  pasvhole  EPSV and PASV name a port whose queue of connections is full: the client's connection
            to it is never taken
  twice     MKD of a name that holds "twice" is answered twice at once, as a command too long for the
            server is ("500 Command too long.", then "500" for the rest of the line)
  late      MKD of a name that holds "late" is answered "550", and 0.3 seconds later "550" again
  badpasv   EPSV and PASV are answered with a reply of the right code but no address in it
  tricklelist  every LIST sends one valid line every 20 ms, without end
  slowcwd   every LIST answers with the bytes of FILE; every CWD is answered after --delay seconds
            (one second by default)
  epsvdrop  EPSV is refused with "500"; PASV closes the control connection without a reply
  nopasv    EPSV and PASV are refused with "425 Cannot open passive connection."
  early226  STOR is answered "150" and at once "226", before any byte came; once the upload is in,
            "452 Disk full, file not stored." (a NOOP sent meanwhile is answered after that)
  noopdrop  NOOP closes the control connection without a reply
  slow226   a STOR is confirmed with "226" only --delay seconds after its last byte came
  list213   LIST ends with "213 Listing done." in place of "226"
  listtrap421  LIST of a path that holds "trap" is answered with "421" and the connection is closed
  interject  every STOR and RETR goes as usual, with one reply more, --reply ("garbage": a line
            without a code), sent at --at: "open-before" (just before the reply that opens the
            transfer), "open-joined" (just before it, in the same write), "open-after" (just after
            it), "mid-data" (once --bytes bytes moved, 64 KiB by default), "final-before" (just
            before the transfer's final reply, in the same write), "final-after" (just after it,
            in the same write), "type-joined" (just after the reply to TYPE, in the same write: the
            client has it before it sends the transfer's command), "binary-joined" (the same, after
            "TYPE I" only); when the file given by --listing exists, its
            first line names the point and the lines after it the reply (several lines: a reply
            of several lines), read afresh for each transfer; every login is logged ("logged in");
            with --delay, a store's data is read no further for that long once the reply more went;
            a file whose name holds "calm" goes without the reply more
  halfstore  STOR keeps the first --bytes bytes of the upload (half of 64 KiB by default), reads
            and throws away the rest, and confirms the store with "226"
  halfstore-nosize  as halfstore, and SIZE is refused with "502"
  halfstore-refused  as halfstore, and SIZE is refused with --reply
  halfstore-sizesilent  as halfstore, and SIZE is never answered
  halfstore-sizeclose  as halfstore, and SIZE closes the control connection without a reply
  sizetwice  SIZE is answered twice: the second "213" a moment after the first, in a write of its own,
            and before the answer to the next command at the latest
  gulpstor  STOR takes a gulp of 2 KiB every 2.2 seconds (about 930 bytes a second; its data
            connections take in no more than a few KiB before the server reads them)
  gulpretr  RETR sends a gulp of 2 KiB every 2.2 seconds
  commands  as the stock server, and every command is logged ("command " and its name)
  lateopen  the first STOR of each name is answered with --reply (its lines, when it has several)
            and nothing more at first: the server goes on with that store itself later, as one that
            took the command in and answers it in its own time. While the control connection is
            open, that is --delay seconds later (one by default), as usual ("150", the data) on
            that connection. Once the client has closed it, that is when the file given by
            --listing holds the store's name on a line of its own: the store then meets its data
            connection closed, and the file is left empty. Either way "store of NAME ended" is
            logged once that store has ended
  hidedots  as the stock server, but LIST shows no name that begins with "."
  heldstore  a store holds what it takes and writes it to the file (opened as the store began) only
            as the store ends: while the control connection is open, --delay seconds (one by
            default) after the client ended the upload, and then confirmed with "226"; once the
            client has closed it, when the file given by --listing holds the store's name on a
            line of its own. "store of NAME began" and "store of NAME ended" are logged
  burststor  STOR takes the upload in bursts: 16 KiB at once as the data connection opens, then
            again every 7 seconds (about 2,300 bytes a second; its data connections take in no
            more than a few KiB before the server reads them)
"""

import argparse
import logging
import os
import socket
import struct
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, PassiveDTP
from pyftpdlib.ioloop import AsyncChat
from pyftpdlib.servers import FTPServer


def reset_data_connection(dtp):
    """Closes the data connection with what the client sent unread and no lingering: the client
    meets a reset."""
    dtp.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    DTPHandler.close(dtp)


def received_chunk(dtp):
    """The next bytes an upload's data connection brings (b"" at its end), or None after an error."""
    try:
        return dtp.recv(65536)
    except socket.error:
        dtp.handle_error()
        return None


def released(listing_file, name):
    """Whether the file of the test's releases names `name` on a line of its own."""
    if not os.path.exists(listing_file):
        return False
    with open(listing_file) as f:
        return name in f.read().split("\n")


def give_verdict(cmd_channel, reply):
    """Answers `reply` on the control connection, which closes once it is out after a "421"."""
    cmd_channel.respond(reply)
    if reply.startswith("421"):
        cmd_channel.close_when_done()


class StallingDTP(DTPHandler):
    reply = None
    reset_first = False  # the data connection is reset just before the reply

    def push_with_producer(self, producer):
        chunk = producer.more()
        self.push(chunk[:4000])
        if self.reply and getattr(self, "file_obj", None) is not None:
            self.ioloop.call_later(0.2, self.answer, _errback=self.handle_error)

    def answer(self):
        if self.reset_first:
            reset_data_connection(self)
        give_verdict(self.cmd_channel, self.reply)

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


class EndlessBytes:
    def more(self):
        return b"x" * 65536


class TricklingListing:
    """One valid listing line every 20 ms, without end."""

    def __init__(self, dtp):
        self.dtp = dtp
        self.n = 0

    def start(self):
        if self.dtp._closed:
            return
        self.n += 1
        self.dtp.push(("-rw-r--r--    1 owner    group   10 Jan 01 12:00 slow%d.txt\r\n" % self.n).encode())
        self.dtp.ioloop.call_later(0.02, self.start, _errback=self.dtp.handle_error)


def whole(producer):
    data = b""
    chunk = producer.more()
    while chunk:
        data += chunk
        chunk = producer.more()
    return data


class HidingFS(AbstractedFS):
    """Lists no name that begins with "." (as some servers do by default)."""

    def listdir(self, path):
        return [name for name in AbstractedFS.listdir(self, path) if not name.startswith(".")]


class ScriptedHandler(FTPHandler):
    mode = "plain"
    late_names = set()  # lateopen: the names whose first store was answered out of turn
    listing_file = None
    echoed_password = ""

    delay = 1.0
    reply = None
    at = None  # interject: where the reply more goes

    def get_repr_info(self, as_str=False, extra_info=None):
        # The stock handler asks its data channel's file, closed once a transfer ended, whether it
        # is sent with sendfile: every message logged about the connection then fails, traceback
        # and all, as often as a send to a client that has gone is tried.
        try:
            return FTPHandler.get_repr_info(self, as_str, extra_info)
        except ValueError:
            return "" if as_str else {}

    def stray(self):
        """The reply more of the "interject" mode, as it goes on the wire."""
        return ("garbage without a code" if self.reply == "garbage" else self.reply).replace("\n", "\r\n") + "\r\n"

    def respond(self, resp, logfun=logging.debug):
        # The reply that opens a RETR announces half the file's size.
        if self.mode == "announce" and getattr(self, "_retr_size", None) is not None and resp[:4] in ("125 ", "150 "):
            resp = resp[:4] + "Opening BINARY mode data connection (%d bytes)." % (self._retr_size // 2)
            self._retr_size = None
        # A store confirmed only after `delay` seconds (a server that checks the file first).
        if self.mode == "slow226" and getattr(self, "_slow", False) and resp.startswith("226"):
            self._slow = False
            def confirm():
                if not self._closed:
                    FTPHandler.respond(self, resp, logfun)
            self.ioloop.call_later(self.delay, confirm, _errback=self.handle_error)
            return
        if getattr(self, "_type_joined", False) and resp.startswith("200"):
            self._type_joined = False
            self.push(resp + "\r\n" + self.stray())
            return
        if self.mode == "interject" and getattr(self, "_interject", False):
            if resp[:4] in ("125 ", "150 ") and self.at in ("open-before", "open-joined", "open-after"):
                if self.at == "open-joined":
                    self.push(self.stray() + resp + "\r\n")
                    return
                if self.at == "open-before":
                    self.push(self.stray())
                FTPHandler.respond(self, resp, logfun)
                if self.at == "open-after":
                    self.push(self.stray())
                return
            if resp[:1] in "2345" and resp[:4] not in ("125 ", "150 "):
                self._interject = False
                if self.at == "final-before":
                    self.push(self.stray() + resp + "\r\n")
                    return
                if self.at == "final-after":
                    self.push(resp + "\r\n" + self.stray())
                    return
        if self.mode == "list213" and resp.startswith("226"):
            resp = "213 Listing done."
        if self.mode == "early226" and getattr(self, "_early", False):
            if resp[:4] in ("125 ", "150 "):
                FTPHandler.respond(self, resp, logfun)
                resp = "226 Transfer complete."
            elif resp.startswith("226"):
                self._early = False
                FTPHandler.respond(self, "452 Disk full, file not stored", logfun)
                if getattr(self, "_noop_waiting", False):
                    self._noop_waiting = False
                    resp = "200 I successfully done nothin'."
                else:
                    return
        FTPHandler.respond(self, resp, logfun)

    def ftp_NOOP(self, line):
        if self.mode == "early226" and getattr(self, "_early", False):
            self._noop_waiting = True
            return
        if self.mode == "noopdrop":
            self.close()
            return
        FTPHandler.ftp_NOOP(self, line)

    def read_point(self):
        if self.listing_file and os.path.exists(self.listing_file):
            with open(self.listing_file) as f:
                lines = f.read().split("\n")
            self.at, self.reply = lines[0], "\n".join(line for line in lines[1:] if line)

    def read_interjection(self, file):
        self._interject = self.mode == "interject" and "calm" not in os.path.basename(file)
        if self._interject:
            self.read_point()

    def ftp_RETR(self, file):
        self.read_interjection(file)
        if self.mode == "announce" and self.fs.isfile(file):
            self._retr_size = self.fs.getsize(file)
        return FTPHandler.ftp_RETR(self, file)

    def ftp_STOR(self, file, mode="w"):
        if self.mode == "lateopen" and os.path.basename(file) not in ScriptedHandler.late_names:
            ScriptedHandler.late_names.add(os.path.basename(file))
            for line in self.reply.split("\n"):
                self.respond(line)
            self.go_on_later(file, mode)
            return None
        self._stores = getattr(self, "_stores", 0) + 1
        if self.mode == "heldstore":
            logging.warning("store of %s began", os.path.basename(file))
        self._early = self.mode == "early226"
        self.read_interjection(file)
        self._slow = self.mode == "slow226"
        if self.mode in ("storreply", "storsilent"):
            for line in (self.reply or "").split("\n") if self.mode == "storreply" else []:
                self.respond(line)
            return None
        if self.mode == "stor421" or (self.mode == "dropsecond" and self._stores == 2):
            self.respond("421 Service not available, closing control connection.")
            self.close_when_done()
            return None
        return FTPHandler.ftp_STOR(self, file, mode)

    def ftp_USER(self, line):
        if self.mode == "user421":
            self.respond("421 Too many connections from your address.")
            self.close_when_done()
            return
        return FTPHandler.ftp_USER(self, line)

    def ftp_MKD(self, path):
        if self.mode == "mkd421":
            self.respond("421 No more folders today, closing control connection.")
            self.close_when_done()
            return None
        if self.mode == "twice" and "twice" in path:
            self.respond("500 Command too long.")
            self.respond("500 Command \"TWICE\" not understood.")
            return None
        if self.mode == "late" and "late" in path:
            self.respond("550 Cannot create the folder.")
            self.ioloop.call_later(0.3, self.respond, "550 Cannot create the folder, once more.",
                                   _errback=self.handle_error)
            return None
        return FTPHandler.ftp_MKD(self, path)

    def _full_port(self):
        """A port that listens with a full queue: no further connection to it is ever taken."""
        if getattr(self, "_hole", None) is None:
            self._hole = socket.socket()
            self._hole.bind(("127.0.0.1", 0))
            self._hole.listen(0)
            self._fillers = []
            for _ in range(3):
                filler = socket.socket()
                filler.setblocking(False)
                filler.connect_ex(self._hole.getsockname())
                self._fillers.append(filler)
            time.sleep(0.2)
        return self._hole.getsockname()[1]

    def ftp_EPSV(self, line):
        if self.mode == "pasvhole":
            self.respond("229 Entering extended passive mode (|||%d|)." % self._full_port())
            return
        if self.mode == "epsvdrop":
            self.respond("500 EPSV not understood.")
            return
        if self.mode == "badpasv":
            self.respond("229 Entering extended passive mode, somewhere.")
            return
        if self.mode == "nopasv":
            self.respond("425 Cannot open passive connection.")
            return
        return FTPHandler.ftp_EPSV(self, line)

    def ftp_PASV(self, line):
        if self.mode == "pasvhole":
            port = self._full_port()
            self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
            return
        if self.mode == "epsvdrop":
            self.close()
            return
        if self.mode == "badpasv":
            self.respond("227 Entering passive mode, somewhere.")
            return
        if self.mode == "nopasv":
            self.respond("425 Cannot open passive connection.")
            return
        return FTPHandler.ftp_PASV(self, line)

    def ftp_LIST(self, path):
        if self.mode == "liststall":
            return
        if self.mode == "list550" and os.path.exists(os.path.join(path, "nolist")):
            self.respond(self.reply or "550 Cannot list this folder.")
            return None
        if self.mode == "tricklelist":
            if self.data_channel is not None:
                self.respond("125 Data connection already open. Transfer starting.")
                self.data_channel.cmd = "LIST"
                TricklingListing(self.data_channel).start()
            else:
                self.respond("150 File status okay. About to open data connection.")
                self._trickle_pending = True
            return path
        if self.mode == "droplist" or (self.mode == "listtrap421" and "trap" in path):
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

    def go_on_later(self, file, mode):
        """The store of the "lateopen" mode, taken up again by the server itself."""
        name = os.path.basename(file)
        until = time.monotonic() + self.delay

        def step():
            if not self._closed and time.monotonic() >= until:
                self._late = True
                FTPHandler.ftp_STOR(self, file, mode)
                return
            if self._closed and released(self.listing_file, name):
                with open(file, "wb"):
                    pass
                logging.warning("store of %s ended", name)
                return
            self.ioloop.call_later(0.02, step, _errback=self.handle_error)

        step()

    def on_file_received(self, file):
        if getattr(self, "_late", False):
            self._late = False
            logging.warning("store of %s ended", os.path.basename(file))

    def on_incomplete_file_received(self, file):
        self.on_file_received(file)

    def push(self, s):
        # Replies of our own may be bytes; names given back keep the bytes they came with.
        if isinstance(s, str):
            s = s.encode("utf8", "surrogateescape" if self.mode == "bytes" else "strict")
        super(FTPHandler, self).push(s)

    def ftp_TYPE(self, line):
        if self.mode == "type150":
            self.respond("150 Here comes nothing.")
            return
        if self.mode == "interject":
            self.read_point()
            self._type_joined = self.at == "type-joined" or (self.at == "binary-joined" and line.strip().upper() == "I")
        FTPHandler.ftp_TYPE(self, line)
        if self.mode == "rawtype":
            self._current_type = "i"

    def ftp_PWD(self, line):
        if self.mode == "pwdstall":
            return
        if self.mode == "nopwd":
            self.respond("502 Command not implemented.")
            return
        if self.mode == "relpwd":
            self.respond('257 "home" is the current directory.')
            return
        return FTPHandler.ftp_PWD(self, line)

    def on_login(self, username):
        if self.mode == "interject":
            logging.warning("logged in")
        if self.mode in ("nopwd", "relpwd") and self.fs.isdir(self.fs.ftp2fs("/home")):
            self.fs.cwd = "/home"
        if self.mode == "idle":
            self.ioloop.call_later(1.0, self.handle_timeout, _errback=self.handle_error)

    def _on_dtp_connection(self):
        FTPHandler._on_dtp_connection(self)
        if getattr(self, "_trickle_pending", False) and self.data_channel is not None:
            self._trickle_pending = False
            self.data_channel.cmd = "LIST"
            TricklingListing(self.data_channel).start()

    def handle(self):
        if self.mode == "busy421":
            self.push(b"421 Too many users, try again later.\r\n")
            self.close_when_done()
            return
        if self.mode == "tricklegreeting":
            self._greeting = b"220 Welcome\r\n"
            self._trickle_greeting()
            return
        if self.mode == "endlessgreeting":
            self._endless_greeting()
            return
        if self.mode == "nogreeting":
            return
        FTPHandler.handle(self)

    def _trickle_greeting(self):
        if self._closed or not self._greeting:
            return
        self.push(self._greeting[:1])
        self._greeting = self._greeting[1:]
        self.ioloop.call_later(0.4, self._trickle_greeting, _errback=self.handle_error)

    def _endless_cwd(self):
        if self._closed:
            return
        self.push(b"550-This folder cannot be opened, and here is why, at length\r\n")
        self.ioloop.call_later(0.02, self._endless_cwd, _errback=self.handle_error)

    def _endless_greeting(self):
        if self._closed:
            return
        self.push(b"220-Endless welcome text from the server\r\n")
        self.ioloop.call_later(0.02, self._endless_greeting, _errback=self.handle_error)

    def ftp_SIZE(self, path):
        if self.mode == "halfstore-refused":
            self.respond(self.reply)
            return None
        if self.mode == "halfstore-sizesilent":
            return None
        if self.mode == "halfstore-sizeclose":
            self.close()
            return None
        if self.mode in ("halfsize", "announce", "endlessretr", "halfstore-nosize"):
            self.respond("502 SIZE not implemented.")
            return None
        if self.mode == "size550":
            self.respond("550 SIZE not allowed for this file.")
            return None
        if self.mode in ("smallsize", "negsize") and self.fs.isfile(path):
            size = self.fs.getsize(path) // 2 if self.mode == "smallsize" else -1
            self.respond("213 %d" % size)
            return None
        if self.mode == "sizetwice":
            FTPHandler.ftp_SIZE(self, path)
            self._again = self._last_response
            self.ioloop.call_later(0.001, self.say_again, _errback=self.handle_error)
            return None
        return FTPHandler.ftp_SIZE(self, path)

    def say_again(self):
        """The second answer of the "sizetwice" mode, once: never later than the answer to the next
        command."""
        again, self._again = getattr(self, "_again", None), None
        if again and not self._closed:
            self.push(again + "\r\n")

    def pre_process_command(self, line, cmd, arg):
        if self.mode == "commands":
            logging.warning("command %s", cmd)
        if self.mode == "sizetwice":
            self.say_again()
        return FTPHandler.pre_process_command(self, line, cmd, arg)

    def ftp_CWD(self, path):
        if self.mode == "slowcwd":
            def answer():
                if not self._closed:
                    FTPHandler.ftp_CWD(self, path)
            self.ioloop.call_later(self.delay, answer, _errback=self.handle_error)
            return path
        if "trap" in path and self.mode == "cwd421":
            self.respond("421 Too many open folders, closing control connection.")
            self.close_when_done()
            return None
        if "trap" in path and self.mode == "cwdstall":
            return None
        if "trap" in path and self.mode == "cwdendless":
            self._endless_cwd()
            return None
        if "trap" in path and self.mode == "cwd550":
            self.respond("550 Permission denied.")
            return None
        if self.mode == "longreply":
            self.respond("550 " + "x" * 200000)
            return None
        if self.mode == "echo" and not self.fs.isdir(path):
            self.push(("550 " + "y" * 400 + " no folder for the password " + self.echoed_password + " sorry\r\n").encode("utf8"))
            return None
        return FTPHandler.ftp_CWD(self, path)


class FileDTP(DTPHandler):
    """A DTP whose file transfers (not listings) are sent by send_file, which also decides when the
    data connection closes."""

    sending_file = False

    def push_with_producer(self, producer):
        if getattr(self, "file_obj", None) is None:  # a listing goes whole
            return DTPHandler.push_with_producer(self, producer)
        self.sending_file = True
        self.send_file(producer)

    def close_when_done(self):
        if not self.sending_file:
            DTPHandler.close_when_done(self)


class LongDTP(FileDTP):
    def send_file(self, producer):
        data = whole(producer)
        self.push(data + data)
        DTPHandler.close_when_done(self)


class EndlessDTP(FileDTP):
    def use_sendfile(self):
        return False

    def send_file(self, producer):
        DTPHandler.push_with_producer(self, EndlessBytes())


class PacedDTP(FileDTP):
    """Sends a file `piece` bytes at a time, one piece every `pause` seconds; closes the data
    connection after the last piece when `close_at_end`."""

    piece = 4096
    pause = 0.2
    close_at_end = True

    def send_file(self, producer):
        self._paced = whole(producer)
        self._paced_at = 0
        self._send_piece()

    def _send_piece(self):
        if self._closed:
            return
        piece = self._paced[self._paced_at:self._paced_at + self.piece]
        self._paced_at += self.piece
        if piece:
            self.push(piece)
            self.ioloop.call_later(self.pause, self._send_piece, _errback=self.handle_error)
        elif self.close_at_end:
            DTPHandler.close_when_done(self)


class TrickleDTP(PacedDTP):
    piece = 3
    pause = 1.0
    close_at_end = False


class SmallWindowPassiveDTP(PassiveDTP):
    """Data connections with a small receive buffer from the start: the client's bytes wait on
    its own side until the server reads them."""

    def create_socket(self, family, type):
        PassiveDTP.create_socket(self, family, type)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)


class SlowStoreDTP(DTPHandler):
    """Reads an upload `piece` bytes at a time, one piece every `pause` seconds."""

    piece = 4096
    pause = 0.05

    def __init__(self, sock, cmd_channel):
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        except OSError:
            pass
        DTPHandler.__init__(self, sock, cmd_channel)

    def handle_read(self):
        if self.receive:
            time.sleep(self.pause)
        try:
            chunk = self.recv(self.piece)
        except socket.error:
            self.handle_error()
            return
        self.tot_bytes_received += len(chunk)
        if not chunk:
            self.transfer_finished = True
            return
        if self._data_wrapper is not None:
            chunk = self._data_wrapper(chunk)
        self.file_obj.write(chunk)

    handle_read_event = handle_read


class SteadyStoreDTP(SlowStoreDTP):
    piece = 1024
    pause = 0.1


class CutStoreDTP(DTPHandler):
    """Takes the first `limit` bytes of an upload, then reads no more; `pause` seconds later the
    server answers `reply`. After a "421"
    the control connection closes once the reply is out and the data connection at once; after
    another reply both stay open and the upload is read no further."""

    limit = 65536
    reply = "421 Disk quota exceeded, closing control connection."
    pause = 0
    cut = False
    reset_first = False  # the data connection is reset just before the reply

    def handle_read(self):
        if self.cut:
            return
        self.ac_in_buffer_size = max(1, min(65536, self.limit - self.tot_bytes_received))
        DTPHandler.handle_read(self)
        if not self.receive or self.tot_bytes_received < self.limit or self._closed:
            return
        self.cut = True
        self.ioloop.unregister(self._fileno)
        if self.reset_first:
            # Closed with the client's bytes unread, then answered at once.
            cmd_channel = self.cmd_channel
            reset_data_connection(self)
            give_verdict(cmd_channel, self.reply)
            return
        if self.reply is None:
            reset_data_connection(self)
            return
        if self.pause > 0:
            self.ioloop.call_later(self.pause, self.answer, _errback=self.handle_error)
        else:
            self.answer()

    def answer(self):
        if self._closed:
            return
        give_verdict(self.cmd_channel, self.reply)
        if self.reply.startswith("421"):
            self.close()

    handle_read_event = handle_read


class InterjectDTP(FileDTP):
    """Sends or takes a file as usual; once `limit` bytes moved, the reply more of the "interject"
    mode goes on the control connection when that is where it goes ("mid-data")."""

    limit = 65536
    pause = 0
    interjected = False

    def interject(self):
        if not self.interjected and self.cmd_channel._interject and self.cmd_channel.at == "mid-data" and not self.cmd_channel._closed:
            self.interjected = True
            self.cmd_channel.push(self.cmd_channel.stray())
            if self.receive and self.pause > 0 and not self._closed:
                self.ioloop.unregister(self._fileno)
                self.ioloop.call_later(self.pause, self.resume, _errback=self.handle_error)

    def resume(self):
        if not self._closed:
            self.ioloop.register(self._fileno, self, self.ioloop.READ)

    def send_file(self, producer):
        data = whole(producer)
        self.push(data[:self.limit])

        def rest():
            if self._closed:
                return
            self.interject()
            self.push(data[self.limit:])
            DTPHandler.close_when_done(self)

        self.ioloop.call_later(0.2, rest, _errback=self.handle_error)

    def handle_read(self):
        DTPHandler.handle_read(self)
        if self.receive and self.tot_bytes_received >= self.limit:
            self.interject()

    handle_read_event = handle_read


class HalfStoreDTP(DTPHandler):
    """Keeps the first `limit` bytes of an upload; reads and throws away the rest."""

    limit = 32768

    def handle_read(self):
        chunk = received_chunk(self)
        if chunk is None:
            return
        if not chunk:
            self.transfer_finished = True
            return
        keep = chunk[:max(0, self.limit - self.tot_bytes_received)]
        self.tot_bytes_received += len(chunk)
        if keep:
            self.file_obj.write(keep)

    handle_read_event = handle_read


class HeldStoreDTP(DTPHandler):
    """The store of the "heldstore" mode: what it takes is written to the file as it ends."""

    held = b""
    ending = False

    def handle_read(self):
        chunk = received_chunk(self)
        if chunk:
            self.tot_bytes_received += len(chunk)
            self.held += chunk

    handle_read_event = handle_read

    def handle_close(self):
        # The client ended the upload: the data connection is read no more.
        if not self._closed and not self.ending:
            self.ioloop.modify(self._fileno, 0)
            self.end_later()

    def close(self):
        # The control connection closed: a store that took bytes goes on all the same.
        if not self._closed and self.held and self.cmd_channel._closed and not self.ending:
            self.ioloop.modify(self._fileno, 0)
            self.end_later()
            return
        if not self.ending or self.transfer_finished:
            DTPHandler.close(self)

    def end_later(self):
        self.ending = True
        name = os.path.basename(self.file_obj.name)
        until = time.monotonic() + self.cmd_channel.delay

        def step():
            if not self.cmd_channel._closed and time.monotonic() >= until:
                self.file_obj.write(self.held)
                logging.warning("store of %s ended", name)
                self.transfer_finished = True
                DTPHandler.handle_close(self)
                return
            if self.cmd_channel._closed and released(self.cmd_channel.listing_file, name):
                self.file_obj.write(self.held)
                self.file_obj.close()
                logging.warning("store of %s ended", name)
                self.transfer_finished = True
                AsyncChat.close(self)
                return
            self.ioloop.call_later(0.02, step, _errback=self.handle_error)

        step()


class GulpDTP(PacedDTP):
    piece = 2048
    pause = 2.2


class GulpStoreDTP(SlowStoreDTP):
    """Reads an upload in gulps of 2 KiB, one every 2.2 seconds."""

    gulp = 2048
    pause = 2.2

    def handle_read(self):
        self.ac_in_buffer_size = self.gulp
        DTPHandler.handle_read(self)
        if self._closed or self.transfer_finished:
            return
        self.rest()

    handle_read_event = handle_read

    def rest(self):
        """Reads nothing for `pause` seconds."""
        self.ioloop.unregister(self._fileno)
        self.ioloop.call_later(self.pause, self.resume, _errback=self.handle_error)

    def resume(self):
        if not self._closed:
            self.ioloop.register(self._fileno, self, self.ioloop.READ)


class BurstStoreDTP(GulpStoreDTP):
    """Reads an upload in bursts of 16 KiB, each read whole at once (as fast as the client sends
    it), one every 7 seconds."""

    gulp = 16384
    pause = 7.0
    taken = 0  # bytes of the running burst

    def handle_read(self):
        self.ac_in_buffer_size = self.gulp - self.taken
        before = self.tot_bytes_received
        DTPHandler.handle_read(self)
        self.taken += self.tot_bytes_received - before
        if self._closed or self.transfer_finished or self.taken < self.gulp:
            return
        self.taken = 0
        self.rest()

    handle_read_event = handle_read


class DeafDTP(DTPHandler):
    """Takes the data connection and never reads it: what the client sends stays in the systems'
    buffers."""

    def __init__(self, sock, cmd_channel):
        DTPHandler.__init__(self, sock, cmd_channel)
        if self.connected:
            self.ioloop.unregister(self._fileno)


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
    parser.add_argument("--delay", type=float)
    parser.add_argument("--reply")
    parser.add_argument("--bytes", type=int)
    parser.add_argument("--at")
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
    if args.delay is not None:
        ScriptedHandler.delay = args.delay
        CutStoreDTP.pause = args.delay
        InterjectDTP.pause = args.delay
    ScriptedHandler.reply = args.reply
    ScriptedHandler.at = args.at
    if args.bytes is not None:
        CutStoreDTP.limit = args.bytes
        InterjectDTP.limit = args.bytes
        HalfStoreDTP.limit = args.bytes
    if args.reply is not None:
        CutStoreDTP.reply = args.reply
        StallingDTP.reply = args.reply
    if args.mode == "storreset":
        CutStoreDTP.reply = None
    if args.mode == "storabort":
        CutStoreDTP.reset_first = True
        CutStoreDTP.reply = args.reply or "451 Failure writing to local file."
    if args.mode == "retrabort":
        StallingDTP.reset_first = True
        StallingDTP.reply = args.reply or "426 Failure reading the local file."
    dtp = {"trickle": TrickleDTP, "longretr": LongDTP, "endlessretr": EndlessDTP, "slowretr": PacedDTP, "slowstor": SlowStoreDTP,
           "steadystor": SteadyStoreDTP,
           "quota421": CutStoreDTP, "storcut": CutStoreDTP, "storreset": CutStoreDTP,
           "storabort": CutStoreDTP, "storreply": DeafDTP, "storsilent": DeafDTP,
           "interject": InterjectDTP, "halfstore": HalfStoreDTP, "halfstore-nosize": HalfStoreDTP,
           "halfstore-refused": HalfStoreDTP, "halfstore-sizesilent": HalfStoreDTP,
           "halfstore-sizeclose": HalfStoreDTP,
           "gulpstor": GulpStoreDTP, "heldstore": HeldStoreDTP, "gulpretr": GulpDTP, "burststor": BurstStoreDTP}
    if args.mode in dtp:
        ScriptedHandler.dtp_handler = dtp[args.mode]
    if args.mode in ("slowstor", "steadystor", "gulpstor", "burststor"):
        ScriptedHandler.passive_dtp = SmallWindowPassiveDTP
    if args.mode in ("stall", "retrabort"):
        ScriptedHandler.dtp_handler = StallingDTP
    if args.mode == "halfsize":
        ScriptedHandler.dtp_handler = HalfDTP
    if args.mode == "hidedots":
        ScriptedHandler.abstracted_fs = HidingFS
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
