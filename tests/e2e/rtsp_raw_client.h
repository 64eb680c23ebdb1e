// A bare RTSP client of the end-to-end tests: requests written as text on one TCP connection and the
// video frames of an interleaved RTP channel put back together, for what ordinary players cannot
// send ("Range: clock=", Scale) and for reading the RTP times a server gives.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dvr::e2e {

// One connection to a server on loopback. Owned by one test; not shared between threads.
class RawRtspClient {
public:
    // One frame of the stream: its RTP time (clock units of the stream) and its payload bytes, the
    // packets up to the one with the marker bit joined.
    struct Frame {
        std::uint32_t rtpTime = 0;
        std::string bytes;
    };

    // Connects to 127.0.0.1:port; connected() tells whether it worked.
    explicit RawRtspClient(int port);
    ~RawRtspClient();
    RawRtspClient(RawRtspClient const&) = delete;
    RawRtspClient& operator=(RawRtspClient const&) = delete;

    bool connected() const { return m_socket >= 0; }

    // Sends "<method> <url> RTSP/1.0" with the next CSeq and the header lines (each ended with
    // "\r\n"), and answers the whole response, head and body; empty when none came within 30 s.
    // Interleaved data read on the way is kept for readFrames.
    std::string request(std::string const& method, std::string const& url, std::string const& headers = "");

    // The frames of the interleaved channel that arrive within the time (other channels skipped);
    // stops early once count frames are complete.
    std::vector<Frame> readFrames(unsigned channel, std::chrono::milliseconds time, std::size_t count = SIZE_MAX);

    // The value of the header in a response's head; empty when it has none.
    static std::string header(std::string const& response, std::string const& name);

private:
    // Reads what comes within the time into m_input; false when the connection closed or failed.
    bool receive(std::chrono::milliseconds time);

    int m_socket = -1;
    unsigned m_sequence = 0;
    std::string m_input;
};

// The settings lines of the RTSP server tests' logins, all with the password: "alice" an
// administrator; "bob" in a group that may watch live and recorded video but no camera; "carol" in a
// group with every camera. Groups and accounts are named by their ids, as the daemon saves them.
std::string rtspLoginLines(std::string const& password);

// Those logins, the recording space, an RTSP server device on the port asking for logins and a
// camera on the local RTSP source's port.
std::string rtspServerWithLoginsLines(std::string const& password, std::string const& server, int port,
                                      std::string const& camera, int sourcePort);

// The codec names ffprobe reads from the stream at the URL (over TCP), asked once a second until
// the codec is among them or the tries are spent.
std::string probeUntilCodec(std::string const& url, std::string const& codec, int tries);

} // namespace dvr::e2e
