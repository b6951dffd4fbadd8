"""A printer FTP server that serves one command at a time, as vsftpd does:
while an upload runs it reads only the data connection, at a limited rate,
and reads the control connection again only once the data has ended. A
client that aborts must therefore end the data connection itself; a data
connection that ends with a reset is an aborted upload (426), one that ends
normally is a complete file (226). The partial file of an aborted upload
stays on disk, as vsftpd leaves it.

Usage: /usr/bin/python3 serial_ftp_server.py --root DIR --user NAME
           [--port N] [--rate BYTES_PER_S] --address A [--address B ...]
           [--keep A] [--mute A]
The password is taken from the environment variable FTP_PASSWORD. Files land
in DIR/<address>/TarvethFirmware/NewFirmware, written as they are read.
  --rate N   read uploads at N bytes per second (0: as fast as they come)
  --keep A   the server at A refuses every DELE
  --mute A   the server at A says nothing more once an upload's data has
             ended: no reply to the transfer nor to any later command
Prints "ready <port>" once listening, then one line per event:
"connect A", "login A", "command A LINE" for every command received (the
password shows as "PASS ******"), "received A NAME" (the data ended
normally), "reset A NAME" (the data connection was reset or failed),
"deleted A NAME" and "mute A".
Ends on SIGTERM, or when stdin is a pipe and closes.
"""

import os
import socket
import threading
import time

from ftp_peer import FIRMWARE_DIR, arguments, end_with_runner, say

CHUNK = 16384


class Session(threading.Thread):
    def __init__(self, conn, address, home, args, password):
        super().__init__(daemon=True)
        self.conn = conn
        self.address = address
        self.home = home
        self.args = args
        self.password = password
        self.cwd = "/"
        self.passive = None

    def reply(self, text):
        self.conn.sendall((text + "\r\n").encode("latin-1"))

    def local_path(self, name):
        """The file or folder a client path names, or None outside the home."""
        path = os.path.normpath(os.path.join(self.cwd, name))
        if not path.startswith("/"):
            return None
        return os.path.join(self.home, path.lstrip("/"))

    def run(self):
        try:
            self.serve()
        except OSError:
            pass
        finally:
            if self.passive:
                self.passive.close()
            self.conn.close()

    def serve(self):
        say("connect %s" % self.address)
        self.reply("220 Printer FTP server ready.")
        control = self.conn.makefile("rb")
        user = None
        logged_on = False
        for raw in control:
            line = raw.decode("latin-1").rstrip("\r\n")
            cmd, _, arg = line.partition(" ")
            cmd = cmd.upper()
            say("command %s %s" % (self.address, "PASS ******" if cmd == "PASS" else line))
            if cmd == "USER":
                user = arg
                self.reply("331 Please specify the password.")
            elif cmd == "PASS":
                if user == self.args.user and arg == self.password:
                    logged_on = True
                    say("login %s" % self.address)
                    self.reply("230 Login successful.")
                else:
                    self.reply("530 Login incorrect.")
            elif cmd == "QUIT":
                self.reply("221 Goodbye.")
                return
            elif not logged_on:
                self.reply("530 Please login with USER and PASS.")
            elif cmd == "PWD":
                self.reply('257 "%s" is the current directory' % self.cwd)
            elif cmd == "CWD":
                path = self.local_path(arg)
                if path and os.path.isdir(path):
                    self.cwd = os.path.normpath(os.path.join(self.cwd, arg))
                    self.reply("250 Directory successfully changed.")
                else:
                    self.reply("550 Failed to change directory.")
            elif cmd == "TYPE":
                self.reply("200 Switching to Binary mode.")
            elif cmd in ("EPSV", "PASV"):
                self.open_passive(cmd)
            elif cmd == "STOR":
                if not self.store(arg):
                    say("mute %s" % self.address)
                    threading.Event().wait()
            elif cmd == "DELE":
                self.delete(arg)
            elif cmd == "ABOR":
                self.reply("225 No transfer to ABOR.")
            elif cmd == "NOOP":
                self.reply("200 NOOP ok.")
            else:
                self.reply("500 Unknown command.")

    def open_passive(self, cmd):
        if self.passive:
            self.passive.close()
        self.passive = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.passive.bind((self.address, 0))
        self.passive.listen(1)
        port = self.passive.getsockname()[1]
        if cmd == "EPSV":
            self.reply("229 Entering Extended Passive Mode (|||%d|)" % port)
        else:
            numbers = self.address.split(".") + [str(port >> 8), str(port & 255)]
            self.reply("227 Entering Passive Mode (%s)." % ",".join(numbers))

    def store(self, name):
        """Receives one upload; False when the server falls silent after it."""
        path = self.local_path(name)
        if self.passive is None or path is None or "/" in name:
            self.reply("425 Use PORT or PASV first." if self.passive is None else "553 Could not create file.")
            return True
        self.passive.settimeout(15)
        try:
            data, _ = self.passive.accept()
        except OSError:
            self.reply("425 Failed to establish connection.")
            return True
        finally:
            self.passive.close()
            self.passive = None
        self.reply("150 Ok to send data.")
        complete = False
        with data, open(path, "wb", buffering=0) as out:
            started = time.monotonic()
            got = 0
            while True:
                try:
                    chunk = data.recv(CHUNK)
                except OSError:
                    break
                if not chunk:
                    complete = True
                    break
                out.write(chunk)
                got += len(chunk)
                if self.args.rate:
                    ahead = started + got / self.args.rate - time.monotonic()
                    if ahead > 0:
                        time.sleep(ahead)
        say("%s %s %s" % ("received" if complete else "reset", self.address, name))
        if self.address in self.args.mute:
            return False
        self.reply("226 Transfer complete." if complete else "426 Failure reading network stream.")
        return True

    def delete(self, name):
        path = self.local_path(name)
        if self.address in self.args.keep or path is None or not os.path.isfile(path):
            self.reply("550 Delete operation failed.")
            return
        os.remove(path)
        say("deleted %s %s" % (self.address, os.path.basename(path)))
        self.reply("250 Delete operation successful.")


def listen(server, address, home, args, password):
    while True:
        conn, _ = server.accept()
        Session(conn, address, home, args, password).start()


def main():
    def add_own(parser):
        parser.add_argument("--rate", type=int, default=0)
        parser.add_argument("--keep", action="append", default=[])
        parser.add_argument("--mute", action="append", default=[])

    args, password = arguments(add_own)
    port = args.port
    for address in args.address:
        home = os.path.join(args.root, address)
        os.makedirs(os.path.join(home, FIRMWARE_DIR), exist_ok=True)
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind((address, port))
        server.listen(16)
        port = server.getsockname()[1]
        threading.Thread(target=listen, args=(server, address, home, args, password), daemon=True).start()
    say("ready %d" % port)

    end_with_runner(lambda: os._exit(0))
    threading.Event().wait()


if __name__ == "__main__":
    main()
