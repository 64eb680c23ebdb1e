// A hostile RTSP camera on 127.0.0.1 for tests: it takes connection after connection, answers the
// handshake of each over interleaved TCP, sends one good H.264 keyframe and then garbage in place of
// the next interleaved frame, and notes when each connection came on the clock the test replaces.
#pragma once

#include "network/network_bsdsockets.h"
#include "tools/time.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cameras_test {

class HostileRtspServer {
public:
    HostileRtspServer()
    {
        m_server.setBindHost("127.0.0.1");
        if (m_server.bind(0, SocketType::Stream) == ConnectResult::Connected)
            m_thread = std::thread([this] { serve(); });
    }
    ~HostileRtspServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    HostileRtspServer(HostileRtspServer const&) = delete;
    HostileRtspServer& operator=(HostileRtspServer const&) = delete;

    std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(m_server.port()) + "/stream"; }
    // The times (ms of dvrTime::now) at which the connections came, in order.
    std::vector<std::int64_t> connections() const
    {
        std::lock_guard lock(m_lock);
        return m_connections;
    }
    // Connections served to their end (the client closed them).
    int finished() const { return m_finished.load(); }

private:
    class Stop : public dvrAbortChecker {
    public:
        explicit Stop(std::atomic<bool>& flag) : m_flag(flag) {}
        bool checkForAbort() override { return m_flag; }

    private:
        std::atomic<bool>& m_flag;
    };

    void serve()
    {
        while (!m_stop) {
            std::unique_ptr<dvrNetwork> client(m_server.accept());
            if (!client) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            {
                std::lock_guard lock(m_lock);
                m_connections.push_back(dvrTime::now().toMilliSeconds());
            }
            session(*client);
            client->disconnect();
            ++m_finished;
        }
    }

    // Answers requests until the client closes the connection; after PLAY the keyframe and garbage.
    void session(dvrNetwork& client)
    {
        Stop stop(m_stop);
        char line[4096];
        while (!m_stop && client.isSocketGood()) {
            int length = client.receiveLine(line, sizeof(line), &stop, -1);
            if (length <= 0)
                return;
            std::string const method(line, std::strcspn(line, " "));
            std::string cseq;
            std::string transport;
            while ((length = client.receiveLine(line, sizeof(line), &stop, -1)) > 1) {
                if (std::strncmp(line, "CSeq: ", 6) == 0)
                    cseq = line + 6;
                if (std::strncmp(line, "Transport: ", 11) == 0)
                    transport = line + 11;
            }
            if (length <= 0)
                return;
            std::string reply = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
            if (method == "OPTIONS")
                reply += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n";
            else if (method == "DESCRIBE")
                reply += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp().size()) +
                         "\r\n\r\n" + sdp();
            else if (method == "SETUP")
                reply += "Session: 77\r\nTransport: " + transport + "\r\n\r\n";
            else
                reply += "\r\n";
            send(client, reply);
            if (method == "PLAY")
                send(client, keyframeThenGarbage());
        }
    }

    static std::string sdp()
    {
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Hostile\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\n"
               "a=rtpmap:96 H264/90000\r\na=control:track1\r\n";
    }

    // One interleaved RTP packet on channel 0 holding a whole IDR unit (marker set), then bytes that
    // are no interleaved frame.
    static std::string keyframeThenGarbage()
    {
        std::string const rtp = std::string("\x80\xe0\x00\x01\x00\x00\x03\xe8\x12\x34\x56\x78", 12) +
                                std::string("\x65\x88\x84\x00\x33", 5);
        std::string frame = "$";
        frame += '\0';
        frame += static_cast<char>(rtp.size() >> 8);
        frame += static_cast<char>(rtp.size() & 0xff);
        return frame + rtp + "GARBAGE!";
    }

    static void send(dvrNetwork& client, std::string const& bytes)
    {
        client.sendData(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr);
    }

    dvrNetworkServer_bsdsockets m_server;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_finished{0};
    mutable std::mutex m_lock;
    std::vector<std::int64_t> m_connections;
    std::thread m_thread;
};

} // namespace cameras_test
