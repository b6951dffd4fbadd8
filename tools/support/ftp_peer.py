"""What the printers' FTP servers for tests share (ftp_server.py and
serial_ftp_server.py): their common arguments, checked to loopback and ports
above 1024, their event lines, and their end with the runner that started
them.
"""

import argparse
import os
import signal
import stat
import sys
import threading

FIRMWARE_DIR = os.path.join("TarvethFirmware", "NewFirmware")
_print_lock = threading.Lock()


def say(text):
    """One event line, whole, whichever thread tells it."""
    with _print_lock:
        print(text, flush=True)


def arguments(add_own):
    """The parsed arguments (add_own(parser) adds a server's own) and the
    password, taken from FTP_PASSWORD so that it never shows in a process
    list."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--address", action="append", default=[])
    add_own(parser)
    args = parser.parse_args()
    if not args.address:
        parser.error("at least one --address")
    for address in args.address:
        if not address.startswith("127."):
            parser.error("loopback addresses only: %s" % address)
    if args.port and args.port <= 1024:
        parser.error("ports above 1024 only")
    return args, os.environ.get("FTP_PASSWORD", "")


def end_with_runner(stop):
    """Runs stop() on SIGTERM; when stdin is a pipe, ends the process once it
    closes: a runner that dies closes it, and we must not outlive it."""
    signal.signal(signal.SIGTERM, lambda *_: stop())

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except Exception:
            pass
        os._exit(0)

    if stat.S_ISFIFO(os.fstat(0).st_mode):
        threading.Thread(target=watch_stdin, daemon=True).start()
