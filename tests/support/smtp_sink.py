"""A mail server for tests: aiosmtpd on a free loopback port that keeps every
message it accepts as one JSON file in a folder.

Usage: /usr/bin/python3 smtp_sink.py <folder>
Prints "ready <port>" once listening and "message <n>" after storing message n
(files 000001.json, 000002.json, ... with mail_from, rcpt_tos and the raw data
in base64). Ends on SIGTERM or when stdin closes.
"""

import asyncio
import base64
import json
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


class SinkHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "data": base64.b64encode(envelope.original_content).decode("ascii"),
        }
        name = os.path.join(self.folder, "%06d.json" % self.count)
        with open(name + ".tmp", "w") as out:
            json.dump(record, out)
        os.replace(name + ".tmp", name)
        print("message %d" % self.count, flush=True)
        return "250 Message accepted for delivery"


async def main(folder):
    loop = asyncio.get_running_loop()
    handler = SinkHandler(folder)
    server = await loop.create_server(
        lambda: SMTP(handler, hostname="localhost"), host="127.0.0.1", port=0)
    port = server.sockets[0].getsockname()[1]
    print("ready %d" % port, flush=True)

    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, lambda: stop.done() or stop.set_result(None))
    # A test runner that dies closes our stdin; do not outlive it.
    loop.add_reader(sys.stdin.fileno(),
                    lambda: (sys.stdin.buffer.read1(4096) or stop.done() or stop.set_result(None)))
    await stop
    server.close()
    await server.wait_closed()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
