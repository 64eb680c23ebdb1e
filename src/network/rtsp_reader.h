// dvrRTSPReader: the RTSP client session of one camera stream, which negotiates the stream, keeps it
// alive, authenticates, and reads its RTP packets from UDP or from the RTSP connection.
#pragma once

#include "network/rtcp_receiver_report.h"
#include "network/rtsp_sdp.h"
#include "network/rtsp_text.h"
#include "network/rtsp_transport.h"
#include "runtime/dynamic_buffer.h"
#include "tools/abort_checker.h"

#include <wx/string.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>

class dvrBufferedReader;
class dvrNetwork;
class dvrNetworkClient;
class dvrUDPSocket;

// 0: RTP interleaved in the RTSP connection; 1: RTP over UDP.
enum RTSPTransportType : int { RTSP_TRANSPORT_TCP = 0, RTSP_TRANSPORT_UDP = 1 };

// Adds the Authorization header for the challenge stored in *authType (replaced first by challenge
// when that is not empty): Basic, or Digest over realm and nonce of the challenge (without qop). Any
// other or no challenge adds nothing.
void doSetAuth(wxString* authType, wxString const& user, wxString const& password, wxString const& uri,
               wxString const& method, RTSPAttributeList& headers, wxString const& challenge);

// One RTSP session. The owner's receive thread creates it, calls openStream and then readPacket in a
// loop; every reply is handled inside readPacket, and each reply handler sends the next request
// (OPTIONS, DESCRIBE, SETUP video, SETUP audio, PLAY), so the session advances between packets.
// Only ignoreReplies may be called from another thread: it ends every wait of the reader promptly.
//
// Bounds on what a server may send: a whole reply (status line, header and body) must arrive within
// replyTimeoutMs of the replaceable clock (dvrTime::now), and so must each interleaved packet once it
// began; a reply has at most maxHeaderLines header lines of at most lineLimit bytes and a body of at
// most maxContentLength bytes; the connection may be silent for at most silenceTimeoutMs while
// packets are awaited. RTP
// over UDP is taken only from the address of the RTSP server, and video and audio use ports of their
// own. A broken bound ends the read with false, and the owner reconnects.
class dvrRTSPReader : public dvrAbortChecker {
public:
    enum RequestType : int {
        DESCRIBE = 0,
        PLAY = 1,
        OPTIONS = 2,
        SETUP_VIDEO = 3,
        SETUP_AUDIO = 4,
        TEARDOWN = 5,
        GET_PARAMETER = 6,
    };
    struct Request {
        wxString text;
        RequestType type = OPTIONS;
        bool authRetry = false; // sent again after a 401: a second 401 fails it
    };

    static constexpr unsigned lineLimit = 65536;
    static constexpr int maxHeaderLines = 128;
    static constexpr unsigned maxContentLength = 1 << 20;

    // authType points to the challenge text the owner keeps across readers; it must outlive the
    // reader. port is used when the URI names none. Sends nothing; over UDP the client ports are
    // reserved now.
    dvrRTSPReader(wxString const& url, wxString const& user, wxString const& password, wxString* authType,
                  RTSPTransportType transport, int port, wxString const& videoSetupOverride, bool setupAudio);
    // Disconnects and returns the reserved ports; sends no TEARDOWN.
    ~dvrRTSPReader() override;
    dvrRTSPReader(dvrRTSPReader const&) = delete;
    dvrRTSPReader& operator=(dvrRTSPReader const&) = delete;

    static wxString getRequestTypeString(int type);

    // Connects and sends OPTIONS; false when the connection or the send failed.
    bool openStream();
    // Appends one RTP or RTCP packet to buffer and sets channel (-1 over UDP, for video and audio
    // alike: their payload types tell them apart). Replies arriving
    // meanwhile are handled; true then too, with the buffer unchanged. False when there is no good
    // connection, on an abort, a garbled stream, a short read, a silence over the limit or a UDP
    // read error.
    bool readPacket(dvrDynamicBuffer<unsigned char>& buffer, std::int16_t& channel, dvrAbortChecker* abortChecker);
    // Reads the rest of one reply (its status line after "RTSP") and handles it.
    bool receiveReply();
    // Builds, records and sends one request; false only without a good connection.
    bool sendCommand(RequestType type);
    // GET_PARAMETER, when the server listed exactly that method.
    void keepalive();
    // Seconds between keep-alives (GET_PARAMETER and receiver reports): half the session time-out,
    // at least 5.
    int keepaliveInterval() const;
    // Sends one RTCP receiver report of ownSsrc about the medium's stream, with the given report
    // blocks (none: the empty report that only keeps the session alive). Interleaved sessions send it
    // on the medium's RTCP channel of the RTSP connection; UDP sessions in a datagram from the
    // medium's client RTCP port to the RTCP port the server named in its SETUP reply (server_port).
    // For the owner's thread, like every request. False when the medium is not set up, has no RTCP
    // channel or server port, or the send failed.
    bool sendReceiverReport(std::uint32_t ownSsrc, std::span<dvr::rtcp::ReportBlock const> blocks = {},
                            dvr::MediaType media = dvr::MediaType::VIDEO);
    // TEARDOWN, then disconnect; false when there was no connection.
    bool closeStream();
    void ignoreReplies() { m_abortRequested = true; }
    bool checkForAbort() override { return m_abortRequested; }
    void setAuth(wxString const& method, RTSPAttributeList& headers, wxString const& challenge);

    wxString const& getProfileConfig() const { return m_sdp.profile_config; }
    unsigned getProfileConfigRaw(dvrDynamicBuffer<unsigned char>& buffer) const;
    wxString createTransportString(dvr::MediaType media) const { return m_transport.createTransportString(media); }
    // The video socket on port, listening on the local address of the RTSP connection only.
    bool startUDPReceive(int port);
    // Closes the video and the audio socket.
    void stopUDPReceive();

    // Milliseconds a reply may take, and the connection may stay silent; tests shorten them.
    void setTimeouts(int replyTimeoutMs, int silenceTimeoutMs);

    // Read by the owner.
    int state = 0; // 0 closed, 1 OPTIONS sent, 2 set up
    wxString statusText;
    wxString requestFormat = "%s %s RTSP/1.0\r\n";
    wxString host;
    int port = 554;
    int sessionTimeout = 10; // s
    int payloadtype = 0;
    std::optional<int> xDimensionsWidth;
    std::optional<int> xDimensionsHeight;
    int videoRtpChannel = -1;
    int audioRtpChannel = -1;
    int videoRtcpChannel = -1;
    int audioRtcpChannel = -1;
    std::time_t setupTime = 0;
    wxString session;
    wxString path;
    wxString videoSetupPath;
    wxString audioSetupPath;
    std::set<wxString> publicMethods;
    std::map<int, Request> pendingRequests;
    // Others only send on it: the reader reads it ahead through a buffer of its own, which starts
    // afresh whenever openStream (or an owner) puts another connection here.
    std::unique_ptr<dvrNetworkClient> connection;

    int clientRtpPort() const { return m_transport.clientRtpPort(dvr::MediaType::VIDEO); }
    int clientRtcpPort() const { return m_transport.clientRtcpPort(dvr::MediaType::VIDEO); }

private:
    struct Reply {
        RTSPAttributeList headers;
        dvrDynamicBuffer<char> body;
        long code = 0;
        wxString reason;
    };

    // The rest of a reply after its status line; reads wait at most until the reply's deadline.
    bool readReply(wxString const& statusLine, Reply& reply, dvrAbortChecker& deadline);
    bool dispatch(Request const& request, Reply& reply);
    void handleOptionsReply(wxString const& request, RTSPAttributeList const& headers, dvrDynamicBuffer<char>& body,
                            long code, wxString const& reason);
    void handleDescribeReply(wxString const& request, RTSPAttributeList const& headers, dvrDynamicBuffer<char>& body,
                             long code, wxString const& reason);
    void handleSetupReply(wxString const& request, RTSPAttributeList const& headers, dvrDynamicBuffer<char>& body,
                          long code, wxString const& reason, bool video);
    void handlePlayReply(wxString const& request, RTSPAttributeList const& headers, dvrDynamicBuffer<char>& body,
                         long code, wxString const& reason);
    void handleTeardownReply(wxString const& request, RTSPAttributeList const& headers, dvrDynamicBuffer<char>& body,
                             long code, wxString const& reason);
    // Logs a failed step; false when the code is not 200.
    bool replySucceeded(wxString const& request, long code, wxString const& reason);
    // One reply line; abort ends the wait (the reply's deadline). -1 for a line too long, none or a
    // failed connection.
    int readLine(char* buffer, unsigned size, dvrAbortChecker* abort);
    // The buffered reader of the current connection; null without one.
    dvrBufferedReader* input();
    // Bytes read ahead are waiting, or the connection is good.
    bool readable() const;
    // The audio socket on its own port, beside the video socket.
    bool startAudioReceive(int port);
    // The medium's RTCP socket on its client RTCP port, sending to the server's RTCP port; a port
    // that cannot be bound only leaves the medium without reports.
    void startRTCPSend(dvr::MediaType media, int serverRtcpPort);
    // One datagram from the server into buffer: >0 its size, 0 none waiting, -1 an error.
    int readDatagram(dvrUDPSocket& socket, dvrDynamicBuffer<unsigned char>& buffer);

    std::atomic<bool> m_abortRequested{false};
    wxString m_url;
    wxString m_videoSetupOverride;
    wxString m_user;
    wxString m_password;
    wxString* m_authType;
    RTSPTransportType const m_transportType;
    RTSPTransport m_transport;
    bool const m_setupAudio;
    int m_nextCSeq = 1;
    SDPoutput m_sdp;
    std::unique_ptr<dvrBufferedReader> m_input;
    dvrNetwork const* m_inputConnection = nullptr; // the connection m_input reads
    std::unique_ptr<dvrUDPSocket> m_udpSocket;
    std::unique_ptr<dvrUDPSocket> m_audioUdpSocket;
    std::array<std::unique_ptr<dvrUDPSocket>, 2> m_rtcpSockets; // video, audio; UDP sessions only
    int m_replyTimeoutMs = 10000;
    int m_silenceTimeoutMs = 30000;
};
