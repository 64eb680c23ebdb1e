// The transport side of an RTSP stream: the process-wide pool of local RTP ports, and the channel
// numbers and ports that each medium's SETUP asks for.
#pragma once

#include "tools/camera_id.h"

#include <wx/string.h>

#include <array>

// The smallest port from 12000 upward that no reader of this process holds and no socket of any
// program is bound to just now (other programs, or other processes of this one, may use the same
// range); it is held from now on. Any thread: the pool has one lock.
int reserveUDPPort();
// Gives a reserved port back to the pool.
void releaseUDPPort(int port);

// The channels and client ports of the video and audio streams of one RTSP session. Over UDP each
// medium has its own RTP and RTCP port, reserved from the pool when the transport is made and given
// back when it goes, so the audio packets never arrive on the video socket. Over TCP the media use
// interleaved channel numbers in the RTSP connection. Used by the session's own thread.
class RTSPTransport {
public:
    // tcp: interleaved channels; otherwise four client ports are reserved now.
    explicit RTSPTransport(bool tcp);
    ~RTSPTransport();
    RTSPTransport(RTSPTransport const&) = delete;
    RTSPTransport& operator=(RTSPTransport const&) = delete;

    bool isTCP() const { return m_tcp; }

    // Gives the medium's empty RTP and RTCP channel slots the smallest numbers no slot holds (0 to
    // 255), so that video normally asks for 0-1 and audio for 2-3.
    void assignChannels(dvr::MediaType media);
    // What the server confirmed for the medium (0 to 255 each; other values are ignored).
    void setChannels(dvr::MediaType media, int rtp, int rtcp);
    // Empties every channel slot, as a closed stream does.
    void clearChannels();
    // The medium's channel of RTP (rtcp false) or RTCP; -1 when empty.
    int channel(dvr::MediaType media, bool rtcp) const;

    // The medium's local RTP and RTCP ports; 0 over TCP.
    int clientRtpPort(dvr::MediaType media) const;
    int clientRtcpPort(dvr::MediaType media) const;

    // The Transport header value of the medium's SETUP: "RTP/AVP/TCP;unicast;interleaved=0-1" or
    // "RTP/AVP/UDP;unicast;client_port=12000-12001".
    wxString createTransportString(dvr::MediaType media) const;

private:
    static std::size_t slot(dvr::MediaType media, bool rtcp);

    bool const m_tcp;
    std::array<int, 4> m_requestedChannels{-1, -1, -1, -1}; // video RTP, RTCP, audio RTP, RTCP
    std::array<int, 4> m_clientPorts{};                     // same order; 0 over TCP
};
