#!/usr/bin/python3
"""A real SMTP server for the tests (aiosmtpd, from Debian's python3-aiosmtpd)
on a loopback port. Every mail it takes becomes one JSON file in --dir:
{"mail_from", "rcpt_tos", "tls", "authenticated", "content"}.

  smtp_server.py --dir DIR [--port N] [--tls-cert PEM --tls-key PEM] [--user U --password P] [--down]

It prints "port N" once the port is its own. With --tls-cert it offers STARTTLS
and takes no mail before it; with --user it takes mail only after that login.
With --down it holds the port without listening (a client is refused, as by a
server that is down) until a line "up" arrives on its input. It ends when its
input ends."""
import argparse
import asyncio
import json
import os
import socket
import ssl
import logging
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# aiosmtpd warns about a field of its own that it fills in itself.
logging.getLogger("mail.log").setLevel(logging.ERROR)


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "authenticated": bool(session.authenticated),
            "content": envelope.original_content.decode("utf-8", "replace"),
        }
        path = os.path.join(self.folder, f"{self.count:04d}.json")
        with open(path + ".part", "w") as f:
            json.dump(record, f)
        os.replace(path + ".part", path)
        return "250 OK"


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--down", action="store_true")
    args = parser.parse_args()

    context = None
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        return AuthResult(success=ok)

    sink = Sink(args.dir)

    def protocol():
        return SMTP(sink, hostname="localhost", tls_context=context, require_starttls=context is not None,
                    auth_required=bool(args.user), authenticator=authenticator if args.user else None,
                    auth_require_tls=context is not None)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", args.port))
    print(f"port {sock.getsockname()[1]}", flush=True)

    loop = asyncio.get_running_loop()
    lines = asyncio.Queue()

    def read_input():
        for line in sys.stdin:
            loop.call_soon_threadsafe(lines.put_nowait, line.strip())
        loop.call_soon_threadsafe(lines.put_nowait, None)

    loop.run_in_executor(None, read_input)
    server = None
    if not args.down:
        server = await loop.create_server(protocol, sock=sock)
    while True:
        line = await lines.get()
        if line is None:
            break
        if line == "up" and server is None:
            server = await loop.create_server(protocol, sock=sock)
    if server:
        server.close()
    os._exit(0)  # the input's reader thread may still wait


if __name__ == "__main__":
    asyncio.run(main())
