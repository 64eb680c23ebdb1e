#!/usr/bin/python3
"""An intercom on 127.0.0.1 for the intercom client's tests, driven through stdin.

Prints "port N" once listening on a port the system picks. Commands, one per line, each answered by
one line (about the last connection accepted):
  send HEX          sends the bytes ("sent")
  recv N            waits up to 10 s for N bytes from the client ("got HEX", or "short HEX")
  challenge C PW    sends the challenge frame F4 00 C FF and checks the 32-character answer against
                    MD5(C as bytes + the intercom hash of the password PW, given in hex as UTF-8)
                    ("answer ok", or "answer bad TEXT")
  count             the number of connections accepted so far ("count N")
  quit              ends the program
"""
import hashlib
import socket
import sys
import threading

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
lock = threading.Condition()
accepted = []


def accept():
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        with lock:
            accepted.append(connection)
            lock.notify_all()


def current():
    with lock:
        lock.wait_for(lambda: accepted, timeout=10)
        return accepted[-1] if accepted else None


def receive(connection, count):
    connection.settimeout(10)
    data = b""
    try:
        while len(data) < count:
            piece = connection.recv(count - len(data))
            if not piece:
                break
            data += piece
    except OSError:
        pass
    return data


def intercom_hash(password):
    """The intercom's login hash of the first 8 UTF-16 code units of the password's 8 characters."""
    multipliers = [1, 32, 1024, 32768, 130, 2056, 8320, 4680]
    encoded = password[:8].encode("utf-16-le")
    units = [int.from_bytes(encoded[i:i + 2], "little") for i in range(0, len(encoded), 2)][:8]
    total = sum(u * m for u, m in zip(units, multipliers)) % 2**32
    total = (total + (total >> 16)) % 2**32
    return bytes([total & 0xFF, (total >> 8) & 0xFF])


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


threading.Thread(target=accept, daemon=True).start()
reply(f"port {listener.getsockname()[1]}")
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    if words[0] == "count":
        with lock:
            reply(f"count {len(accepted)}")
        continue
    connection = current()
    if connection is None:
        reply("none")
    elif words[0] == "send":
        connection.sendall(bytes.fromhex(words[1]))
        reply("sent")
    elif words[0] == "recv":
        count = int(words[1])
        data = receive(connection, count)
        reply(("got " if len(data) == count else "short ") + data.hex().upper())
    elif words[0] == "challenge":
        challenge = words[1]
        password = bytes.fromhex(words[2]).decode("utf-8") if len(words) > 2 else ""
        connection.sendall(b"\xf4\x00" + challenge.encode("ascii") + b"\xff")
        answer = receive(connection, 32).decode("ascii", "replace")
        expected = hashlib.md5(bytes.fromhex(challenge) + intercom_hash(password)).hexdigest().upper()
        reply("answer ok" if answer == expected else "answer bad " + answer)
listener.close()
