#!/usr/bin/python3
"""The mail server of the mail tests: Debian's aiosmtpd on a free loopback port.

Prints its port on its first line. Every mail it takes is parsed with the email package and kept in
the folder given as a JSON summary (envelope, login, decoded headers, text, attachments as files).

usage: smtp_peer.py FOLDER [--tls CERT KEY] [--auth USER PASSWORD] LIFETIME_SECONDS
"""
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    args = sys.argv[1:]
    lifetime = float(args.pop())
    folder = args.pop(0)
    tls = None
    auth = None
    while args:
        option = args.pop(0)
        if option == "--tls":
            tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls.load_cert_chain(args.pop(0), args.pop(0))
        elif option == "--auth":
            auth = (args.pop(0), args.pop(0))
    count = [0]

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            summary = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "login": session.auth_data.login.decode() if session.auth_data else None,
                "tls": session.ssl is not None,
                "headers": {name: str(value) for name, value in message.items()},
                "defects": [type(d).__name__ for d in message.defects],
                "text": None,
                "attachments": [],
            }
            count[0] += 1
            for part in message.walk():
                if part.is_multipart():
                    continue
                if part.get_content_disposition() == "attachment":
                    path = os.path.join(folder, "mail%d-%d.bin" % (count[0], len(summary["attachments"])))
                    with open(path, "wb") as out:
                        out.write(part.get_payload(decode=True))
                    summary["attachments"].append({"filename": part.get_filename(),
                                                   "type": part.get_content_type(), "path": path})
                elif summary["text"] is None:
                    summary["text"] = part.get_content()
            path = os.path.join(folder, "mail%d.json" % count[0])
            with open(path + ".part", "w") as out:
                json.dump(summary, out)
            os.rename(path + ".part", path)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, data):
        ok = auth is not None and data.login.decode() == auth[0] and data.password.decode() == auth[1]
        # Not handled here: the server itself answers a refused login with 535.
        return AuthResult(success=ok, handled=False, auth_data=data if ok else None)

    def factory():
        return SMTP(Handler(), tls_context=tls, require_starttls=False,
                    authenticator=authenticator if auth else None, auth_required=auth is not None,
                    auth_require_tls=False)

    async def serve():
        server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.sleep(lifetime)

    asyncio.run(serve())


if __name__ == "__main__":
    main()
