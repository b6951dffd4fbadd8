"""The printers' FTP servers for tests, benchmarks and the demo: Debian's
pyftpdlib listening on chosen loopback addresses, all on one port, each
address with a home folder of its own that holds /TarvethFirmware/NewFirmware.

Usage: /usr/bin/python3 ftp_server.py --root DIR --user NAME
           [--port N] --address A [--address B ...]
           [--refuse A] [--no-dir A] [--stall A] [--slow A] [--quit-stall A]
The password is taken from the environment variable FTP_PASSWORD, so that it
never shows in a process list. Files land in DIR/<address>/TarvethFirmware/
NewFirmware.
  --refuse A   the server at A refuses every logon
  --no-dir A   the server at A has no /TarvethFirmware/NewFirmware
  --stall A    the server at A takes the first chunk of an upload, then stops
               reading and never ends the transfer
  --slow A     the server at A reads uploads at 256 KB/s
  --quit-stall A  the server at A never answers QUIT (nor closes)
Prints "ready <port>" once listening, then one line per event:
"connect <address>", "login <address>", "stall <address>",
"received <address> <name>", "incomplete <address> <name>",
"quit-stall <address>", "disconnect <address>" when a session's control
connection has closed, and "command <address> <line>" for every command
received (a password shows as "PASS ******").
Ends on SIGTERM, or when stdin is a pipe and closes.
"""

import logging
import os

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

from ftp_peer import FIRMWARE_DIR, arguments, end_with_runner, say


class RefusingAuthorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        raise AuthenticationFailed("Login refused.")


class StallingDTPHandler(DTPHandler):
    """Reads one chunk, then leaves the rest of the upload unread."""

    def handle_read(self):
        if getattr(self, "_stalled", False):
            return
        DTPHandler.handle_read(self)
        self._stalled = True
        self.modify_ioloop_events(0)
        say("stall %s" % self.cmd_channel.socket.getsockname()[0])

    handle_read_event = handle_read


class SlowDTPHandler(ThrottledDTPHandler):
    read_limit = 256 * 1024


def handler_for(address, home, user, password, refuse, stall, slow, quit_stall):
    authorizer = RefusingAuthorizer() if refuse else DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmw")

    class Handler(FTPHandler):
        def on_connect(self):
            say("connect %s" % address)

        def on_disconnect(self):
            say("disconnect %s" % address)

        def on_login(self, username):
            say("login %s" % address)

        def on_file_received(self, file):
            say("received %s %s" % (address, os.path.basename(file)))

        def on_incomplete_file_received(self, file):
            say("incomplete %s %s" % (address, os.path.basename(file)))

        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ******" if cmd.upper() == "PASS" else line
            say("command %s %s" % (address, shown))
            FTPHandler.pre_process_command(self, line, cmd, arg)

        if quit_stall:
            def ftp_QUIT(self, line):
                say("quit-stall %s" % address)

    Handler.authorizer = authorizer
    Handler.banner = "Printer FTP server ready."
    # pyftpdlib holds a refusal back for 3 s by default; tests need not wait that long.
    Handler.auth_failed_timeout = 0.2
    if stall:
        Handler.dtp_handler = StallingDTPHandler
    elif slow:
        Handler.dtp_handler = SlowDTPHandler
    return Handler


def main():
    def add_own(parser):
        parser.add_argument("--refuse", action="append", default=[])
        parser.add_argument("--no-dir", action="append", default=[], dest="no_dir")
        parser.add_argument("--stall", action="append", default=[])
        parser.add_argument("--slow", action="append", default=[])
        parser.add_argument("--quit-stall", action="append", default=[], dest="quit_stall")

    args, password = arguments(add_own)

    logging.basicConfig(level=logging.CRITICAL)
    ioloop = IOLoop()
    port = args.port
    servers = []
    for address in args.address:
        home = os.path.join(args.root, address)
        os.makedirs(home, exist_ok=True)
        if address not in args.no_dir:
            os.makedirs(os.path.join(home, FIRMWARE_DIR), exist_ok=True)
        handler = handler_for(address, home, args.user, password,
                              address in args.refuse, address in args.stall,
                              address in args.slow, address in args.quit_stall)
        server = FTPServer((address, port), handler, ioloop=ioloop)
        port = server.socket.getsockname()[1]
        servers.append(server)
    say("ready %d" % port)

    def stop():
        ioloop.close()
        os._exit(0)

    end_with_runner(stop)
    ioloop.loop()


if __name__ == "__main__":
    main()
