// The RTSP client session: requests and replies, authentication, and the packet reader.
#include "network/rtsp_reader.h"

#include "network/buffered_reader.h"
#include "network/network.h"
#include "network/rtcp_receiver_report.h"
#include "network/udp_socket.h"
#include "text/digest.h"
#include "tools/base64.h"
#include "tools/brand.h"
#include "tools/steady_clock.h"
#include "tools/time.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Runs the client side of an RTSP session and delivers its media packets. openStream connects and
// sends OPTIONS; after that the handler of a reply sends the next request, from DESCRIBE through
// SETUP for video and perhaps audio to PLAY. Sending does not wait for the answer: readPacket
// reads the connection and either hands out an interleaved packet or has a reply processed, so the
// session advances as the caller keeps reading. sendCommand files a request in pendingRequests
// under its CSeq, and readReply takes it out again to choose the handler. With UDP the SETUP
// replies open separate sockets for the media, while replies still come over the connection.
constexpr unsigned datagramReserve = 16384;
constexpr int defaultSessionTimeout = 10;
constexpr int minKeepaliveInterval = 5; // s
// The longest wait for interleaved bytes before the stop and silence checks run again.
constexpr int interleavedWaitMs = 20;

// Stops a read on the owner's request, the reader's abort, or when its time is up, measured on the
// replaceable clock (dvrTime::now). The time counts from the construction with startNow, otherwise
// from the first check, that is from the first wait of the read: reads served from the buffer never
// ask, so they never read the clock. A clock that goes back moves the deadline back with it.
class BoundedWait : public dvrAbortChecker {
public:
    BoundedWait(dvrAbortChecker* owner, dvrAbortChecker* reader, int limitMs, bool startNow = false)
        : m_owner(owner), m_reader(reader), m_limitMs(limitMs)
    {
        if (startNow)
            start(dvrTime::now().toMilliSeconds());
    }
    bool checkForAbort() override
    {
        // The owner may be null, the reader may not. An abort returns before the clock is looked
        // at, so expired() stays false and the caller can tell an abort from a time-out.
        if ((m_owner != nullptr && m_owner->checkForAbort()) || m_reader->checkForAbort())
            return true;
        std::int64_t const now = dvrTime::now().toMilliSeconds();
        if (!m_deadline)
            start(now);
        // Moving the deadline by the same step keeps the time that was left. With a limit of 5000
        // started at 100000 the deadline is 105000; if the last check was at 102000 and the clock
        // now shows 92000, the deadline becomes 95000 and 3000 ms remain, as before.
        if (now < m_last)
            *m_deadline -= m_last - now;
        m_last = now;
        // Once set, the flag stays, so a clock set back later cannot revive a read that has run
        // out. A check exactly on the deadline still passes.
        m_expired = m_expired || now > *m_deadline;
        return m_expired;
    }
    // The time ran out at a check.
    bool expired() const { return m_expired; }

private:
    void start(std::int64_t now)
    {
        m_deadline = now + m_limitMs;
        m_last = now;
    }

    dvrAbortChecker* m_owner;
    dvrAbortChecker* m_reader;
    std::int64_t m_limitMs;
    std::optional<std::int64_t> m_deadline; // ms of the replaceable clock
    std::int64_t m_last = 0;
    bool m_expired = false;
};

// The whole text as a decimal number, or nothing.
std::optional<long> wholeNumber(wxString const& text)
{
    long value = 0;
    // ToLong fails when anything follows the number, so "12a" gives nothing rather than 12.
    if (text.empty() || !text.ToLong(&value))
        return std::nullopt;
    return value;
}

// Reads a port or channel number sent by the server. The range is tested on the long before the
// cast, so "70000" or "x" gives the fallback instead of a cut-off number.
int numberOr(wxString const& text, int fallback)
{
    std::optional<long> const value = wholeNumber(text);
    return value && *value >= -1 && *value <= 65535 ? static_cast<int>(*value) : fallback;
}

// The request format with its first "%s" replaced by the method and the second by the URI; any other
// text of the owner's template, other "%" included, is copied as it stands.
wxString requestLine(wxString const& format, wxString const& method, wxString const& uri)
{
    wxString line;
    wxString rest = format;
    for (wxString const& value : {method, uri}) {
        int const at = rest.Find("%s");
        if (at == wxNOT_FOUND)
            break;
        line += rest.Left(static_cast<size_t>(at)) + value;
        // The search goes on behind the placeholder and never in the inserted value, so a "%s"
        // inside the method or the URI is not replaced.
        rest = rest.Mid(static_cast<size_t>(at) + 2);
    }
    return line + rest;
}

// The first line of a request: what a log may show of it (later lines may carry credentials).
wxString firstLine(wxString const& request)
{
    return request.BeforeFirst('\r').BeforeFirst('\n');
}

std::string locale8bit(wxString const& text)
{
    return std::string(text.mb_str());
}

} // namespace

// authType is both input and output: it holds the last challenge of the server, and a non-empty
// challenge replaces it first. While it is empty, or names a scheme other than Basic or Digest, no
// header is set and the request goes out without credentials. The result depends on the method, so
// the header has to be made anew for each request.
void doSetAuth(wxString* authType, wxString const& user, wxString const& password, wxString const& uri,
               wxString const& method, RTSPAttributeList& headers, wxString const& challenge)
{
    if (!challenge.empty())
        *authType = challenge;
    wxString value;
    if (authType->StartsWith("Basic")) {
        value = "Basic " + wxString::FromUTF8(dvr::generateAuthString(locale8bit(user), locale8bit(password)));
    } else if (authType->StartsWith("Digest")) {
        wxString const realm = extractValue("realm", *authType);
        wxString const nonce = extractValue("nonce", *authType);
        // This is the digest form without qop, client nonce or counter: the hash of ha1, the nonce
        // and ha2, joined by colons. The server repeats the sum from the header's own fields, so
        // the URI hashed here must be the same text as the one written into the header.
        std::string const ha1 =
            dvr::MD5((locale8bit(user) + ":" + locale8bit(realm) + ":" + locale8bit(password)).c_str());
        std::string const ha2 = dvr::MD5((locale8bit(method) + ":" + locale8bit(uri)).c_str());
        std::string const response = dvr::MD5((ha1 + ":" + locale8bit(nonce) + ":" + ha2).c_str());
        value = wxString::Format("Digest username=\"%s\", realm=\"%s\", nonce=\"%s\", uri=\"%s\", response=\"%s\"",
                                 user, realm, nonce, uri, wxString::FromUTF8(response));
    } else {
        return;
    }
    headers.set("Authorization", value);
}

// authType is kept as a pointer, so it must not be null and must outlive the reader. A challenge
// received in this session is written through it, which leaves it to the owner for use with a
// later reader.
dvrRTSPReader::dvrRTSPReader(wxString const& url, wxString const& user, wxString const& password, wxString* authType,
                             RTSPTransportType transport, int defaultPort, wxString const& videoSetupOverride,
                             bool setupAudio)
    : port(defaultPort), m_url(url), m_videoSetupOverride(videoSetupOverride), m_user(user), m_password(password),
      m_authType(authType), m_transportType(transport), m_transport(transport == RTSP_TRANSPORT_TCP),
      m_setupAudio(setupAudio)
{
    host = butcherHostFromUri(url, port);
}

dvrRTSPReader::~dvrRTSPReader()
{
    // The buffered reader was built on a reference to the connection, so it goes first. No
    // TEARDOWN is sent here; an orderly end goes through closeStream.
    m_input.reset();
    if (connection && connection->isSocketGood())
        connection->disconnect();
}

wxString dvrRTSPReader::getRequestTypeString(int type)
{
    switch (type) {
    case DESCRIBE:
        return "DESCRIBE";
    case PLAY:
        return "PLAY";
    case OPTIONS:
        return "OPTIONS";
    // Video and audio are separate request types so that the reply can be matched to its medium,
    // but on the wire both have the same method name.
    case SETUP_VIDEO:
    case SETUP_AUDIO:
        return "SETUP";
    case TEARDOWN:
        return "TEARDOWN";
    case GET_PARAMETER:
        return "GET_PARAMETER";
    default:
        return wxString();
    }
}

// The reply time limits a whole reply, and also the rest of an interleaved packet once its reading
// has to wait. The silence time limits how long one readPacket call goes on with nothing arriving.
void dvrRTSPReader::setTimeouts(int replyTimeoutMs, int silenceTimeoutMs)
{
    m_replyTimeoutMs = replyTimeoutMs;
    m_silenceTimeoutMs = silenceTimeoutMs;
}

bool dvrRTSPReader::openStream()
{
    // Built again at every opening, because a DESCRIBE reply of an earlier session may have
    // replaced the path. A host with a colon is an IPv6 address and needs brackets to keep its
    // colons apart from the one before the port.
    path = realWTF(host.Find(':') != wxNOT_FOUND ? "[" + host + "]" : host, m_url, port);
    if (connection && connection->isSocketGood())
        connection->disconnect();
    // The buffer refers to the connection that the next line destroys, and its bytes belong to the
    // old session.
    m_input.reset();
    connection.reset(dvrNetworkClient::create());
    int error = 0;
    if (!connection->connect(dvrIPAddress(dvr::UString::fromWX(host), port), &error, this))
        return false;
    publicMethods.clear();
    // True means that OPTIONS was sent, not that it was answered. The reply is read later and then
    // sets off DESCRIBE.
    if (sendCommand(OPTIONS)) {
        state = 1;
        return true;
    }
    statusText = wxGetTranslation("OPTIONS command failed");
    wxLogError("[RTSP] %s", statusText);
    return false;
}

// Builds one request and sends it without waiting for the reply. The result is false when there is
// no usable connection, and then nothing is filed in pendingRequests and no CSeq is used up.
bool dvrRTSPReader::sendCommand(RequestType type)
{
    if (!connection || !connection->isSocketGood())
        return false;
    wxString uri = path;
    if (type == SETUP_VIDEO) {
        // Without a video path of its own from the description, the SETUP goes to the path of the
        // whole stream.
        if (videoSetupPath.empty())
            videoSetupPath = path;
        uri = videoSetupPath;
    } else if (type == SETUP_AUDIO) {
        uri = audioSetupPath;
    }
    wxString const method = getRequestTypeString(type);
    RTSPAttributeList headers;
    doSetAuth(m_authType, m_user, m_password, m_url, method, headers, wxString());
    wxString const product = getProductName().getWX();
    switch (type) {
    case DESCRIBE:
        headers.set("Accept", "application/sdp");
        headers.set("User-Agent", product);
        break;
    case PLAY:
        headers.set("Session", session);
        headers.set("Range", "npt=0.000-");
        break;
    case SETUP_VIDEO:
    case SETUP_AUDIO: {
        dvr::MediaType const media = type == SETUP_VIDEO ? dvr::MediaType::VIDEO : dvr::MediaType::AUDIO;
        if (m_transport.isTCP())
            m_transport.assignChannels(media);
        // The identifier comes from the reply to the video SETUP, so the audio joins that session
        // instead of opening a second one. This is why video must be set up first.
        if (type == SETUP_AUDIO)
            headers.set("Session", session);
        headers.set("Transport", m_transport.createTransportString(media));
        headers.set("User-Agent", product);
        break;
    }
    case TEARDOWN:
    case GET_PARAMETER:
        headers.set("Session", session);
        break;
    case OPTIONS:
        break;
    }
    wxString text = requestLine(requestFormat, method, uri);
    text += wxString::Format("CSeq: %d\r\n", m_nextCSeq);
    for (auto const& header : headers)
        text += header.first + ": " + header.second + "\r\n";
    text += "\r\n";
    // Filed under the same number that the CSeq header carries, so that the reply finds its type
    // and text. The counter is raised after this; readReply relies on it when it reads m_nextCSeq
    // just before a repeated request.
    pendingRequests[m_nextCSeq] = Request{text, type};
    connection->sendText(std::string(text.utf8_str()), nullptr);
    ++m_nextCSeq;
    return true;
}

void dvrRTSPReader::setAuth(wxString const& method, RTSPAttributeList& headers, wxString const& challenge)
{
    doSetAuth(m_authType, m_user, m_password, m_url, method, headers, challenge);
}

void dvrRTSPReader::keepalive()
{
    // Sent if the server listed the method in its OPTIONS reply; otherwise nothing goes out. The
    // answer comes in through readPacket like any other reply and is dropped in dispatch.
    if (publicMethods.count("GET_PARAMETER") != 0)
        sendCommand(GET_PARAMETER);
}

int dvrRTSPReader::keepaliveInterval() const
{
    // Half the session time leaves room for a late request: 60 s gives a request every 30 s, and
    // the default of 10 s gives 5. Shorter session times stay at 5.
    return std::max(sessionTimeout / 2, minKeepaliveInterval);
}

// With TCP the report travels framed on the RTSP connection, on the channel from the SETUP reply;
// with UDP it leaves through the socket that startRTCPSend opened for this medium. Where the
// server named no channel or port the result is false and nothing is sent. True means that the
// whole report was taken.
bool dvrRTSPReader::sendReceiverReport(std::uint32_t ownSsrc, std::span<dvr::rtcp::ReportBlock const> blocks,
                                       dvr::MediaType media)
{
    std::vector<std::uint8_t> const report = dvr::rtcp::receiverReport(ownSsrc, blocks);
    if (m_transportType == RTSP_TRANSPORT_TCP) {
        int const channel = media == dvr::MediaType::VIDEO ? videoRtcpChannel : audioRtcpChannel;
        // The channel is one byte in the frame and -1 when the server gave none, so the range is
        // tested before the cast. The frame itself cannot come back empty: the largest report has
        // 8 + 31 x 24 = 752 bytes.
        if (channel < 0 || channel > 255 || !connection || !connection->isSocketGood())
            return false;
        std::vector<std::uint8_t> const frame = dvr::rtcp::interleavedFrame(static_cast<std::uint8_t>(channel), report);
        return connection->sendData(frame.data(), static_cast<unsigned>(frame.size()), this) ==
               static_cast<int>(frame.size());
    }
    dvrUDPSocket* const socket = m_rtcpSockets[static_cast<std::size_t>(media)].get();
    if (socket == nullptr)
        return false;
    int error = 0;
    return socket->sendPacket(reinterpret_cast<char const*>(report.data()), static_cast<unsigned>(report.size()),
                              &error) == static_cast<int>(report.size());
}

// Also called by the reply handlers when a step fails. The connection object stays in place,
// merely disconnected, but the buffered reader is destroyed, so a pointer obtained from input()
// must not be used after this call.
bool dvrRTSPReader::closeStream()
{
    state = 0;
    if (!connection)
        return false;
    // Must come before the disconnect, which takes away the way to send it. The reply is not
    // waited for.
    sendCommand(TEARDOWN);
    stopUDPReceive();
    connection->disconnect();
    m_input.reset(); // what was read ahead belongs to the closed stream
    m_transport.clearChannels();
    return true;
}

dvrBufferedReader* dvrRTSPReader::input()
{
    if (!connection) {
        m_input.reset();
        return nullptr;
    }
    // The comparison sees addresses alone, and a new connection may get the address of the old
    // one. Code that replaces the connection must therefore reset m_input itself, as openStream
    // does.
    if (!m_input || m_inputConnection != connection.get()) {
        m_input = std::make_unique<dvrBufferedReader>(*connection);
        m_inputConnection = connection.get();
    }
    return m_input.get();
}

bool dvrRTSPReader::readable() const
{
    // Bytes already read ahead count even when the socket is gone, so the last packets or a final
    // reply before the server closed can still be taken.
    return connection && ((m_input && m_input->buffered() > 0) || connection->isSocketGood());
}

// Gives the length of the line, or a negative number when there is no connection, the read failed
// or the line was too long.
int dvrRTSPReader::readLine(char* buffer, unsigned size, dvrAbortChecker* abort)
{
    dvrBufferedReader* const reader = input();
    if (reader == nullptr)
        return -1;
    int const result = reader->receiveLine(buffer, size, abort, m_replyTimeoutMs);
    // A line that fills the buffer has no end in sight: too long for a reply.
    if (result >= static_cast<int>(size) - 1)
        return -1;
    return result;
}

bool dvrRTSPReader::receiveReply()
{
    if (!connection)
        return false;
    // The whole reply, status line to body, must arrive within the reply time: a server that trickles
    // its lines cannot hold the session in a reply for ever.
    BoundedWait deadline(nullptr, this, m_replyTimeoutMs, true);
    std::vector<char> line(lineLimit);
    // When readPacket calls, it has already taken the four letters "RTSP" to tell a reply from a
    // packet, so the line read here starts behind them, as in "/1.0 200 OK".
    if (readLine(line.data(), lineLimit, &deadline) < 0) {
        if (deadline.expired())
            wxLogError("[RTSP] The reply from %s took longer than %d ms.", host, m_replyTimeoutMs);
        else
            wxLogError("[RTSP] No complete status line from %s.", host);
        return false;
    }
    Reply reply;
    if (!readReply(peerText(line.data()), reply, deadline)) {
        if (deadline.expired())
            wxLogError("[RTSP] The reply from %s took longer than %d ms.", host, m_replyTimeoutMs);
        return false;
    }
    return true;
}

// Reads header and body, finds the request that the reply belongs to, and passes both to dispatch,
// or repeats the request with credentials. The status line has been read by the caller, and the
// deadline is the one that started with it, so header and body share what is left of the time.
bool dvrRTSPReader::readReply(wxString const& statusLine, Reply& reply, dvrAbortChecker& deadline)
{
    reply.reason = parseErrorAndCode(statusLine, reply.code);
    statusText = reply.reason;
    std::vector<char> line(lineLimit);
    long contentLength = 0;
    long cseq = 0;
    bool gotCSeq = false;
    unsigned headerBytes = 0;
    for (int count = 0;; ++count) {
        if (!readable())
            return false;
        int const length = readLine(line.data(), lineLimit, &deadline);
        if (length < 0) {
            wxLogError("[RTSP] Incomplete reply from %s.", host);
            return false;
        }
        // The end of the header is tested before the limits, so a header of exactly maxHeaderLines
        // lines is still accepted and one more line is refused.
        if (length <= 1)
            break;
        headerBytes += static_cast<unsigned>(length);
        if (count >= maxHeaderLines || headerBytes > lineLimit) {
            wxLogError("[RTSP] Reply header from %s is too long.", host);
            return false;
        }
        parseKeyAndValue(peerText(line.data()), reply.headers, contentLength, cseq, gotCSeq);
    }
    // Checked before any memory is reserved, because the number comes from the server. A zero or
    // negative length counts as no body.
    if (contentLength > static_cast<long>(maxContentLength)) {
        wxLogError("[RTSP] Reply body of %ld bytes from %s is too long.", contentLength, host);
        return false;
    }
    // Makes sure there is room for the closing zero below even when the reply has no body.
    reply.body.reserve(1024);
    if (contentLength > 0) {
        auto const length = static_cast<unsigned>(contentLength);
        reply.body.reserve(length + 1);
        if (input()->receive(reply.body.getBuffer(), length, &deadline) != static_cast<int>(length)) {
            wxLogError("[RTSP] Incomplete reply body from %s.", host);
            return false;
        }
        reply.body.setSize(length);
    }
    // The zero lies behind the counted size, in the extra byte reserved above, so the size stays
    // that of the body.
    reply.body.getBuffer()[reply.body.getSize()] = '\0';

    auto match = pendingRequests.end();
    if (gotCSeq)
        match = pendingRequests.find(static_cast<int>(cseq));
    else if (!pendingRequests.empty())
        match = pendingRequests.begin();
    // A reply that no request waits for is dropped, and the stream goes on.
    if (match == pendingRequests.end())
        return true;
    // Copied, because the erase ends the entry's life while its type and text are still needed for
    // the repeat or the handler.
    Request const request = match->second;
    pendingRequests.erase(match);

    // A request is sent again once for a new challenge. Servers that make a new nonce for every 401
    // would otherwise be asked again and again while the password is wrong.
    if (reply.code == 401 && !request.authRetry) {
        wxString const challenge = reply.headers.get("WWW-Authenticate");
        // When the server repeats the stored challenge, sending the request again would bring
        // nothing new. The 401 then goes to the handler as an ordinary failure.
        if (challenge != *m_authType) {
            *m_authType = challenge;
            // Read before the call, since sendCommand uses this number and then raises the
            // counter. The entry is marked below so that a second 401 for it is not answered with
            // yet another request.
            int const retryCSeq = m_nextCSeq;
            bool const sent = sendCommand(request.type);
            if (!sent)
                closeStream();
            else
                pendingRequests[retryCSeq].authRetry = true;
            return sent;
        }
    }
    return dispatch(request, reply);
}

// Gives true even when the handler closed the stream, as the reply itself was read completely. The
// caller notices the closing at its next read, when the connection is no longer readable.
bool dvrRTSPReader::dispatch(Request const& request, Reply& reply)
{
    switch (request.type) {
    case OPTIONS:
        handleOptionsReply(request.text, reply.headers, reply.body, reply.code, reply.reason);
        break;
    case DESCRIBE:
        handleDescribeReply(request.text, reply.headers, reply.body, reply.code, reply.reason);
        break;
    case SETUP_VIDEO:
    case SETUP_AUDIO:
        handleSetupReply(request.text, reply.headers, reply.body, reply.code, reply.reason,
                         request.type == SETUP_VIDEO);
        break;
    case PLAY:
        handlePlayReply(request.text, reply.headers, reply.body, reply.code, reply.reason);
        break;
    case TEARDOWN:
        handleTeardownReply(request.text, reply.headers, reply.body, reply.code, reply.reason);
        break;
    case GET_PARAMETER:
        // A keepalive has done its work by being sent, so its answer is dropped whatever its code.
        break;
    }
    return true;
}

bool dvrRTSPReader::replySucceeded(wxString const& request, long code, wxString const& reason)
{
    // No other code counts as success, not even another one from the 2xx range.
    if (code == 200)
        return true;
    wxLogError("[RTSP] Request \"%s\" failed with %ld: %s", firstLine(request), code, reason);
    return false;
}

void dvrRTSPReader::handleOptionsReply(wxString const& request, RTSPAttributeList const& headers,
                                       dvrDynamicBuffer<char>&, long code, wxString const& reason)
{
    if (!replySucceeded(request, code, reason)) {
        closeStream();
        return;
    }
    wxString methods = headers.get("Public");
    // Lists separated by commas, blanks or both come out alike: "OPTIONS, PLAY" becomes
    // "OPTIONS,,PLAY", and the empty piece in the middle is skipped below.
    for (char const separator : {' ', '\t', '\r', '\n'})
        methods.Replace(wxString(separator), ",");
    wxString rest = methods;
    while (!rest.empty()) {
        wxString const piece = rest.BeforeFirst(',');
        rest = rest.AfterFirst(',');
        if (!piece.empty())
            publicMethods.insert(piece);
    }
    if (!sendCommand(DESCRIBE)) {
        statusText = wxGetTranslation("DESCRIBE command failed");
        wxLogError("[RTSP] %s", statusText);
        closeStream();
    }
}

void dvrRTSPReader::handleDescribeReply(wxString const& request, RTSPAttributeList const& headers,
                                        dvrDynamicBuffer<char>& body, long code, wxString const& reason)
{
    if (!replySucceeded(request, code, reason)) {
        closeStream();
        return;
    }
    // Starts from an empty description, so that nothing from an earlier one remains where the new
    // one is silent.
    m_sdp = SDPoutput();
    parseSdp(m_sdp, m_url, peerText(std::string_view(body.getBuffer(), body.getSize())), headers);
    path = m_sdp.path;
    videoSetupPath = m_sdp.videoSetupPath;
    audioSetupPath = m_sdp.audioSetupPath;
    xDimensionsWidth = m_sdp.xDimensionsWidth;
    xDimensionsHeight = m_sdp.xDimensionsHeight;
    payloadtype = m_sdp.payloadtype;
    // Must follow the copy from the description, so that the owner's setting wins over what the
    // server named.
    if (!m_videoSetupOverride.empty())
        videoSetupPath = m_videoSetupOverride;
    if (!sendCommand(SETUP_VIDEO)) {
        statusText = wxGetTranslation("SETUP command failed");
        wxLogWarning("[RTSP] %s", statusText);
    }
}

// Takes session, time-out, channels and ports from the reply, opens the UDP sockets where they are
// used, and sends the next request. After video that is the audio SETUP if there is audio and it
// is wanted, otherwise PLAY; after audio it is PLAY.
void dvrRTSPReader::handleSetupReply(wxString const& request, RTSPAttributeList const& headers, dvrDynamicBuffer<char>&,
                                     long code, wxString const& reason, bool video)
{
    if (!replySucceeded(request, code, reason)) {
        closeStream();
        return;
    }
    wxString const sessionHeader = headers.get("Session");
    // From "1234;timeout=60" the part "1234" is kept. The audio reply leaves the identifier alone,
    // as its request was already sent with it.
    if (video)
        session = sessionHeader.BeforeFirst(';');
    // Set back for each SETUP reply, so a reply that names no usable time-out gives the default
    // and does not keep an earlier value.
    sessionTimeout = defaultSessionTimeout;
    int const timeoutAt = sessionHeader.Find("timeout");
    if (timeoutAt != wxNOT_FOUND) {
        wxString const part = sessionHeader.Mid(static_cast<size_t>(timeoutAt));
        std::optional<long> const seconds =
            part.Find('=') == wxNOT_FOUND ? std::nullopt : wholeNumber(part.AfterFirst('='));
        if (seconds && *seconds > 0 && *seconds <= 86400)
            sessionTimeout = static_cast<int>(*seconds);
    }

    int rtp = -1;
    int rtcp = -1;
    int echoedPort = -1;
    int serverRtcpPort = -1;
    wxString rest = headers.get("Transport");
    while (!rest.empty()) {
        wxString const piece = rest.BeforeFirst(';');
        rest = rest.AfterFirst(';');
        wxString value;
        if (piece.StartsWith("interleaved=", &value)) {
            // "interleaved=0-1" gives RTP channel 0 and RTCP channel 1. "interleaved=0" leaves
            // RTCP at -1, and then no receiver reports are sent for this medium.
            rtp = numberOr(value.BeforeFirst('-'), -1);
            rtcp = value.Find('-') == wxNOT_FOUND ? -1 : numberOr(value.AfterFirst('-'), -1);
        } else if (piece.StartsWith("client_port=", &value)) {
            echoedPort = numberOr(value.BeforeFirst('-'), -1);
        } else if (piece.StartsWith("server_port=", &value)) {
            // "rtp-rtcp", or the RTP port alone, with RTCP on the next one.
            int const serverRtp = numberOr(value.BeforeFirst('-'), -1);
            // Both "5000-5001" and "5000" give 5001. An unreadable port gives -1, and 65535 alone
            // gives 65536; startRTCPSend refuses both.
            serverRtcpPort = value.Find('-') != wxNOT_FOUND ? numberOr(value.AfterFirst('-'), -1)
                             : serverRtp > 0                ? serverRtp + 1
                                                            : -1;
        }
    }
    dvr::MediaType const media = video ? dvr::MediaType::VIDEO : dvr::MediaType::AUDIO;
    m_transport.setChannels(media, rtp, rtcp);

    if (m_transportType == RTSP_TRANSPORT_UDP) {
        // Packets are read on the port this client reserved and asked for; a server that names another
        // one does not choose which local port is opened.
        int const own = m_transport.clientRtpPort(media);
        if (echoedPort != -1 && echoedPort != own)
            wxLogWarning("[RTSP] Server %s answered client port %d for %d.", host, echoedPort, own);
        bool const started = video ? startUDPReceive(own) : startAudioReceive(own);
        if (!started) {
            wxLogError("[RTSP] %s", wxGetTranslation("Failed to start UDP receive."));
            closeStream();
            return;
        }
        startRTCPSend(media, serverRtcpPort);
    }

    setupTime = std::time(nullptr);
    if (video) {
        videoRtpChannel = rtp;
        videoRtcpChannel = rtcp;
        // PLAY is left to the reply to this request. If the audio request cannot be sent, the code
        // goes on below and plays the video alone.
        if (!audioSetupPath.empty() && m_setupAudio && sendCommand(SETUP_AUDIO)) {
            state = 2;
            return;
        }
    } else {
        audioRtpChannel = rtp;
        audioRtcpChannel = rtcp;
    }
    // Set before PLAY is sent, so that the 0 which closeStream sets after a failure is not
    // overwritten.
    state = 2;
    if (!sendCommand(PLAY)) {
        statusText = wxGetTranslation("PLAY command failed");
        wxLogWarning("[RTSP] %s", statusText);
        closeStream();
    }
}

void dvrRTSPReader::handlePlayReply(wxString const& request, RTSPAttributeList const&, dvrDynamicBuffer<char>&,
                                    long code, wxString const& reason)
{
    // Success needs no further step, since the packets now simply arrive through readPacket.
    if (!replySucceeded(request, code, reason))
        closeStream();
}

void dvrRTSPReader::handleTeardownReply(wxString const& request, RTSPAttributeList const&, dvrDynamicBuffer<char>&,
                                        long code, wxString const& reason)
{
    // Used for its log line alone: closeStream, which sends TEARDOWN, has already cleared the
    // state.
    replySucceeded(request, code, reason);
}

unsigned dvrRTSPReader::getProfileConfigRaw(dvrDynamicBuffer<unsigned char>& buffer) const
{
    buffer.setSize(m_sdp.profile_raw_size);
    // Without profile data the copy is skipped, since the source pointer may then be null, which
    // memcpy does not allow even for zero bytes. The buffer is left empty and the result is 0.
    if (m_sdp.profile_raw_size != 0)
        std::memcpy(buffer.getBuffer(), m_sdp.profile_raw.data(), m_sdp.profile_raw_size);
    return m_sdp.profile_raw_size;
}

bool dvrRTSPReader::startUDPReceive(int localPort)
{
    // Frees the port before it is opened again. This closes the audio and RTCP sockets too, so
    // video has to be started before them.
    stopUDPReceive();
    // The packets come to the address this client reached the server from: listen there only.
    dvr::UString const local = connection ? connection->getLocalAddress().getHost() : dvr::UString();
    m_udpSocket.reset(dvrUDPSocket::create(localPort, local, dvrUDPSocket::UNICAST));
    if (m_udpSocket->isValid()) {
        wxLogDebug("[RTSP] Starting UDP unicast receive on port %d...", localPort);
        return true;
    }
    m_udpSocket.reset();
    wxLogDebug("[RTSP] Could not open port %d for UDP receive!", localPort);
    return false;
}

// Unlike startUDPReceive this does not call stopUDPReceive first, which would close the video
// socket just opened; the reset replaces the old audio socket alone.
bool dvrRTSPReader::startAudioReceive(int localPort)
{
    dvr::UString const local = connection ? connection->getLocalAddress().getHost() : dvr::UString();
    m_audioUdpSocket.reset(dvrUDPSocket::create(localPort, local, dvrUDPSocket::UNICAST));
    if (m_audioUdpSocket->isValid())
        return true;
    m_audioUdpSocket.reset();
    wxLogDebug("[RTSP] Could not open port %d for UDP receive!", localPort);
    return false;
}

// Opens the socket that sends receiver reports for one medium. Failure is not fatal: the entry
// stays empty, sendReceiverReport then gives false, and the media still plays.
void dvrRTSPReader::startRTCPSend(dvr::MediaType media, int serverRtcpPort)
{
    std::unique_ptr<dvrUDPSocket>& socket = m_rtcpSockets[static_cast<std::size_t>(media)];
    socket.reset();
    int const own = m_transport.clientRtcpPort(media);
    if (!connection || own <= 0 || serverRtcpPort <= 0 || serverRtcpPort > 65535) {
        wxLogDebug("[RTSP] Server %s named no RTCP port: no receiver reports.", host);
        return;
    }
    socket.reset(dvrUDPSocket::create(own, connection->getLocalAddress().getHost(), dvrUDPSocket::UNICAST));
    if (!socket->isValid()) {
        wxLogWarning("[RTSP] Could not open port %d for RTCP.", own);
        socket.reset();
        return;
    }
    // The reports go to the host that the connection is really connected to; the SETUP reply
    // supplies nothing but the port.
    socket->setDestination(dvrIPAddress(connection->getRemoteAddress().getHost(), serverRtcpPort));
}

void dvrRTSPReader::stopUDPReceive()
{
    if (m_udpSocket)
        wxLogDebug("[RTSP] Shutting down UDP unicast receive on port %d...", m_udpSocket->getPort());
    m_udpSocket.reset();
    m_audioUdpSocket.reset();
    for (std::unique_ptr<dvrUDPSocket>& socket : m_rtcpSockets)
        socket.reset();
}

// Appends one datagram behind what the buffer holds. The result is the byte count, 0 when there
// was nothing to take or the sender was a stranger, and negative on an error. The sender is
// compared by host and not by port, because RTP comes from another port than the RTSP connection.
int dvrRTSPReader::readDatagram(dvrUDPSocket& socket, dvrDynamicBuffer<unsigned char>& buffer)
{
    unsigned const size = buffer.getSize();
    buffer.reserve(size + datagramReserve);
    dvrIPAddress sender;
    int const count = socket.readPacketWithSenderAddress(reinterpret_cast<char*>(buffer.getBuffer() + size),
                                                         datagramReserve, nullptr, &sender);
    if (count <= 0)
        return count;
    // Only the RTSP server may feed the stream; anything else on the port is dropped.
    if (!connection || sender.getHost() != connection->getRemoteAddress().getHost())
        return 0;
    // The size grows only here, so a dropped datagram leaves the buffer's contents as they were,
    // although its bytes were written behind the end.
    buffer.setSize(size + static_cast<unsigned>(count));
    return count;
}

// Gives true after one packet was appended or one reply was processed; a reply adds nothing to the
// buffer, so the caller must look at its size. channel is the interleaved channel, or -1 for a
// datagram. False means abort, silence, a broken connection or garbled data.
bool dvrRTSPReader::readPacket(dvrDynamicBuffer<unsigned char>& buffer, std::int16_t& channel,
                               dvrAbortChecker* abortChecker)
{
    dvrBufferedReader* const reader = input();
    if (reader == nullptr || !readable())
        return false;
    // Set at the first moment nothing is waiting, so a packet already buffered costs no clock read.
    std::optional<std::chrono::steady_clock::time_point> silenceEnd;
    for (;;) {
        if ((abortChecker != nullptr && abortChecker->checkForAbort()) || checkForAbort())
            return false;
        if (!readable())
            return false;
        // Interleaved RTP arrives on the RTSP connection: an empty buffer waits there, in bounded waits
        // so that aborts and the silence time-out are still seen. The wait returns at once when bytes
        // are waiting, and the buffer's fill then takes all of them in one read, so a stream that
        // keeps flowing costs one poll and one read per fill rather than a test before each.
        bool tcpWaiting = reader->buffered() > 0;
        if (!tcpWaiting && m_transportType != RTSP_TRANSPORT_UDP && connection->isSocketGood())
            tcpWaiting = reader->waitForData(interleavedWaitMs);
        else if (!tcpWaiting)
            tcpWaiting = reader->hasData();
        if (!tcpWaiting) {
            if (m_transportType == RTSP_TRANSPORT_UDP) {
                channel = -1;
                // The video socket is asked first, and audio is read when video had nothing to
                // give.
                for (dvrUDPSocket* socket : {m_udpSocket.get(), m_audioUdpSocket.get()}) {
                    if (socket == nullptr)
                        continue;
                    int const count = readDatagram(*socket, buffer);
                    if (count > 0)
                        return true;
                    if (count < 0)
                        return false;
                }
            }
            // The end is set once per call and not moved, because an arriving packet or reply ends
            // the call anyway. Datagrams dropped for their sender do not count as data, so they
            // cannot hold off the time-out.
            auto const now = dvrSteadyClock::now();
            if (!silenceEnd)
                silenceEnd = now + std::chrono::milliseconds(m_silenceTimeoutMs);
            if (now >= *silenceEnd) {
                wxLogError("[RTSP] No data from %s.", host);
                return false;
            }
            // UDP datagrams, and a connection whose socket is gone, are polled after a short pause
            // instead of spinning; the interleaved wait above has already waited.
            if (m_transportType == RTSP_TRANSPORT_UDP || !connection->isSocketGood())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        unsigned char head[4];
        // Covers the four bytes and the payload together, so a packet that stops halfway ends the
        // call after the reply time.
        BoundedWait wait(abortChecker, this, m_replyTimeoutMs);
        if (reader->receive(head, sizeof(head), &wait) != static_cast<int>(sizeof(head)))
            return false;
        if (head[0] == '$') {
            channel = head[1];
            // The length is big-endian: the bytes 0x05 and 0xB4 give 5 x 256 + 180 = 1460. It can
            // reach 65535 at most, which bounds the memory reserved below.
            unsigned const length = (static_cast<unsigned>(head[2]) << 8) | head[3];
            unsigned const size = buffer.getSize();
            buffer.reserve(size + length);
            if (length > 0 &&
                reader->receive(buffer.getBuffer() + size, length, &wait) != static_cast<int>(length))
                return false;
            // Done after the whole payload is in, so a packet cut short is not counted. A length
            // of 0 is valid and adds nothing.
            buffer.setSize(size + length);
            return true;
        }
        // A handler may close the stream, which destroys the object that reader points to, so
        // nothing here may use it after receiveReply.
        if (std::memcmp(head, "RTSP", sizeof(head)) == 0)
            return receiveReply();
        // There is no search for the next packet start: with the frame boundary lost, a "$" could
        // just as well be payload, so the call fails.
        wxLogError("[RTSP] Garbled stream from %s.", host);
        return false;
    }
}
