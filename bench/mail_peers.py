#!/usr/bin/python3
"""The mail bench's peers, python's own mail tools on loopback.

usage:
  mail_peers.py sink COUNT_FILE     aiosmtpd on a free loopback port (printed on the first line), which
                                    parses every mail it takes with python's email package (subject and
                                    text, as the recorder's alarm receiver reads them) and writes how many
                                    it took to COUNT_FILE; ends when its input closes
  mail_peers.py senders PORT COUNT THREADS
                                    COUNT alarm mails, split over THREADS connections sending at once;
                                    prints the mails taken (reply 250) and the seconds they took
  mail_peers.py smtplib PORT COUNT PICTURE
                                    COUNT mails with the JPEG attached, one connection each, one after
                                    another, as a recorder sends alarm mail; prints the seconds taken
"""
import asyncio
import email
import email.policy
import os
import smtplib
import sys
import threading
import time
from email.message import EmailMessage


def sink(count_file):
    from aiosmtpd.smtp import SMTP
    taken = [0]
    class Handler:
        async def handle_DATA(self, server, session, envelope):
            message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            subject = str(message.get("Subject", ""))
            part = message.get_body(preferencelist=("plain",))
            text = part.get_content() if part is not None else ""
            if subject is None or text is None:
                return "554 unreadable"
            taken[0] += 1
            with open(count_file + ".part", "w") as out:
                out.write(str(taken[0]))
            os.rename(count_file + ".part", count_file)
            return "250 OK"

    def factory():
        return SMTP(Handler(), data_size_limit=16 * 1024 * 1024)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        # Until the bench closes the input.
        await loop.run_in_executor(None, sys.stdin.read)
        server.close()

    asyncio.run(serve())


def alarm(n):
    message = EmailMessage()
    message["From"] = "camera@site.example"
    message["To"] = "recorder@site.example"
    message["Subject"] = "Alarm %d" % n
    message.set_content("Motion in zone %d" % (n % 8))
    return message


def senders(port, count, threads):
    taken = [0]
    lock = threading.Lock()

    def send(first):
        with smtplib.SMTP("127.0.0.1", port, timeout=60) as client:
            client.ehlo("camera")
            for n in range(first, count, threads):
                try:
                    client.send_message(alarm(n))
                    with lock:
                        taken[0] += 1
                except smtplib.SMTPResponseException:
                    pass

    started = time.monotonic()
    workers = [threading.Thread(target=send, args=(k,)) for k in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    print(taken[0], "%.3f" % (time.monotonic() - started))


def with_picture(port, count, picture):
    with open(picture, "rb") as source:
        jpeg = source.read()
    started = time.monotonic()
    for n in range(count):
        message = alarm(n)
        message.replace_header("To", "guard@site.example")
        message.add_attachment(jpeg, maintype="image", subtype="jpeg", filename="gate.jpg")
        with smtplib.SMTP("127.0.0.1", port, timeout=60) as client:
            client.send_message(message)
    print("%.3f" % (time.monotonic() - started))


if __name__ == "__main__":
    if sys.argv[1] == "sink":
        sink(sys.argv[2])
    elif sys.argv[1] == "senders":
        senders(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        with_picture(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
