#!/usr/bin/python3
"""A TCP peer on 127.0.0.1 for the generic TCP client's tests, driven through stdin.

Prints "port N" once listening on a port the system picks. Commands, one per line, each answered by
one line:
  close   closes every accepted connection ("closed")
  count   the number of connections accepted so far, and how many of them the client has closed
          ("count N M")
  quit    ends the program
"""
import select
import socket
import sys
import threading

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
lock = threading.Lock()
accepted = []
output = threading.Lock()


def say(text):
    with output:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


def accept():
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        with lock:
            accepted.append(connection)


def closed_by_client(connection):
    try:
        readable, _, _ = select.select([connection], [], [], 0)
        return bool(readable) and connection.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


say(f"port {listener.getsockname()[1]}")
threading.Thread(target=accept, daemon=True).start()
for line in sys.stdin:
    word = line.strip()
    if word == "close":
        with lock:
            for connection in accepted:
                connection.close()
        say("closed")
    elif word == "count":
        with lock:
            gone = sum(1 for c in accepted if c.fileno() < 0 or closed_by_client(c))
            say(f"count {len(accepted)} {gone}")
    elif word == "quit":
        break
