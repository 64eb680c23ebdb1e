"""A speaker device of the speaker tests: accepts POSTs on 127.0.0.1 (port printed on the first line)
and writes to the log file (the first argument) for each connection one line "POST <path>
<content-type>", then the body bytes it received (without chunk framing) as hex, one line per read; answers 401 to the first
connection when given "--refuse-first". Ends after the given number of seconds (the last argument)."""
import socket
import sys
import threading

refuse_first = "--refuse-first" in sys.argv
lock = threading.Lock()
connections = 0
log = open(sys.argv[1], "a", buffering=1)


def serve(client):
    global connections
    with lock:
        connections += 1
        number = connections
    data = b""
    while b"\r\n\r\n" not in data:
        piece = client.recv(4096)
        if not piece:
            return
        data += piece
    head, body = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    kind = ""
    chunked = False
    for line in lines[1:]:
        if line.lower().startswith("content-type:"):
            kind = line.split(":", 1)[1].strip()
        if line.lower().replace(" ", "") == "transfer-encoding:chunked":
            chunked = True
    with lock:
        log.write("POST %s %s\n" % (path, kind))
    if refuse_first and number == 1:
        client.sendall(b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        client.close()
        return
    # The payload as it comes, without the chunk framing of a body of unknown length.
    pending = b""
    while True:
        pending += body
        payload = b""
        if chunked:
            while True:
                end = pending.find(b"\r\n")
                if end < 0:
                    break
                size = int(pending[:end].split(b";")[0] or b"0", 16)
                if len(pending) < end + 2 + size + 2:
                    break
                payload += pending[end + 2:end + 2 + size]
                pending = pending[end + 2 + size + 2:]
        else:
            payload, pending = pending, b""
        if payload:
            with lock:
                log.write(payload.hex() + "\n")
        body = client.recv(4096)
        if not body:
            break
    client.close()


def main():
    lifetime = float(sys.argv[-1])
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    threading.Timer(lifetime, lambda: sys.exit(0)).start()
    server.settimeout(lifetime)
    while True:
        try:
            client, _ = server.accept()
        except OSError:
            break
        threading.Thread(target=serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    main()
