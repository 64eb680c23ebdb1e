// dvrBufferedReader: reads a connection through a buffer, so that many small reads (protocol lines,
// packet headers, short packets) cost one socket read per buffer fill instead of several each.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

class dvrAbortChecker;
class dvrNetwork;

// Reads ahead of its caller: once a connection is read through a reader, every read of it must go
// through that reader, or the bytes it holds are skipped. Used by one receiving thread; another
// thread may send on the connection meanwhile. The connection must outlive the reader.
//
// Results follow dvrNetwork::receiveData and receiveLine: the whole length (or the line's length plus
// one) on success; 0 for an empty request or an abort; -1 for a closed or failed connection. Bytes
// taken before an abort or failure are lost, as in the connection's own reads.
class dvrBufferedReader {
public:
    static constexpr unsigned defaultCapacity = 65536; // bytes

    explicit dvrBufferedReader(dvrNetwork& connection, unsigned capacity = defaultCapacity);

    // Bytes are waiting in the buffer or on the connection.
    bool hasData();
    // Bytes held in the buffer.
    unsigned buffered() const { return m_end - m_begin; }
    // Waits at most timeoutMs for bytes (see dvrNetwork::waitForData); true at once while the buffer
    // holds some.
    bool waitForData(int timeoutMs);
    // Hands out the bytes read ahead and forgets them, for a caller that goes on reading the
    // connection another way: a filter attached now starts with them, as they came before anything
    // still on the socket.
    std::vector<unsigned char> takeBuffered();

    // Waits until length bytes have arrived and copies them out. Reads larger than half the buffer
    // go straight to the caller's memory once the buffered bytes are used up.
    int receive(void* out, unsigned length, dvrAbortChecker* abort);
    // One line, with the meaning of dvrNetwork::receiveLine; timeoutMs (-1: none) bounds the wait for
    // the whole line, measured on the steady clock.
    int receiveLine(char* buffer, unsigned size, dvrAbortChecker* abort, int timeoutMs);

private:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    // Waits for bytes and reads as many as the connection has (up to the free space) into the
    // buffer: their count, 0 on an abort or when the deadline passed, -1 when the connection failed.
    int fill(dvrAbortChecker* abort, Deadline deadline);
    // Copies up to length buffered bytes out; the count.
    unsigned take(unsigned char* out, unsigned length);

    dvrNetwork& m_connection;
    std::vector<unsigned char> m_bytes;
    unsigned m_begin = 0; // first unread byte
    unsigned m_end = 0;   // one past the last unread byte
};
