#!/usr/bin/python3
"""A camera that reports an alarm by mail: python's smtplib mails each subject to the receiver.

usage: camera_mail.py PORT BODY SUBJECT...
Prints the reply code of each mail's end of data, one a line; exits 0 when every mail was taken.
"""
import smtplib
import sys
from email.message import EmailMessage

port = int(sys.argv[1])
body = sys.argv[2]
ok = True
with smtplib.SMTP("127.0.0.1", port, timeout=30) as client:
    client.ehlo("camera")
    for subject in sys.argv[3:]:
        message = EmailMessage()
        message["From"] = "camera@site.example"
        message["To"] = "recorder@site.example"
        message["Subject"] = subject
        message.set_content(body)
        try:
            client.send_message(message)
            print(250, flush=True)
        except smtplib.SMTPResponseException as error:
            print(error.smtp_code, flush=True)
            ok = False
sys.exit(0 if ok else 1)
