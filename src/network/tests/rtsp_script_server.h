// A scripted RTSP server on 127.0.0.1 for tests: it reads each request of one client (or of each client
// in turn) and answers with whatever bytes the test's script gives for it, so exact replies and faults
// can be played.
#pragma once

#include "network/network_bsdsockets.h"
#include "tools/time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dvr::testing {

struct RtspRequest {
    std::string method;
    std::string uri;
    int cseq = -1;
    std::string text; // all lines, each ending in CR LF, and the blank line
    // The value of a header, "" when absent (names compared exactly).
    std::string header(std::string const& name) const
    {
        std::string const key = "\r\n" + name + ": ";
        std::size_t const at = text.find(key);
        if (at == std::string::npos)
            return {};
        std::size_t const start = at + key.size();
        return text.substr(start, text.find("\r\n", start) - start);
    }
};

class RtspScriptServer {
public:
    // The bytes to send for a request; an empty text sends nothing; closeConnection closes instead.
    using Script = std::function<std::string(RtspRequest const& request)>;
    static constexpr char const* closeConnection = "\x01close";

    // Whom the server serves: the first client only, held until the server ends; or each client in
    // turn, the next one once the one before has closed its connection.
    enum class Clients { First, EachInTurn };

    explicit RtspScriptServer(Script script, Clients clients = Clients::First)
        : m_script(std::move(script)), m_clients(clients)
    {
        m_server.setBindHost("127.0.0.1");
        if (!m_server.bind(0, SocketType::Stream))
            return;
        m_thread = std::thread([this] { serve(); });
    }
    ~RtspScriptServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    int port() const { return m_server.port(); }
    std::string url(std::string const& path = "stream") const
    {
        return "rtsp://127.0.0.1:" + std::to_string(port()) + "/" + path;
    }
    std::vector<RtspRequest> requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    // The interleaved frames the client sent: channel and payload.
    std::vector<std::pair<int, std::string>> frames() const
    {
        std::lock_guard lock(m_lock);
        return m_frames;
    }
    // Sends bytes to the client at once (interleaved frames between replies).
    void push(std::string const& bytes)
    {
        std::lock_guard lock(m_lock);
        if (m_client)
            m_client->sendData(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr);
    }
    // The times (ms of dvrTime::now, the replaceable clock) at which the clients came, in order.
    std::vector<std::int64_t> connections() const
    {
        std::lock_guard lock(m_lock);
        return m_connections;
    }
    // Clients served to their end (they closed their connection); only with Clients::EachInTurn.
    int finished() const { return m_finished.load(); }
    // The address the client connected from, once it has.
    std::string clientHost() const
    {
        std::lock_guard lock(m_lock);
        return m_client ? m_client->getRemoteAddress().getHost().getUTF8() : std::string();
    }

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
            std::shared_ptr<dvrNetwork> client(m_server.accept());
            if (!client) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            {
                std::lock_guard lock(m_lock);
                m_client = client;
                m_connections.push_back(dvrTime::now().toMilliSeconds());
            }
            session(*client);
            if (m_clients == Clients::First)
                break;
            client->disconnect();
            ++m_finished;
        }
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Answers the client's requests until it closes the connection, the script closes it or the
    // server ends.
    void session(dvrNetwork& client)
    {
        Stop stop(m_stop);
        char line[4096];
        while (!m_stop && client.isSocketGood()) {
            // A frame the client sends interleaved ("$", channel, 16-bit length) is kept whole.
            char lead = 0;
            if (client.receiveData(&lead, 1, &stop) != 1)
                break;
            if (lead == '$') {
                unsigned char head[3];
                if (client.receiveData(head, sizeof(head), &stop) != static_cast<int>(sizeof(head)))
                    break;
                std::string frame(static_cast<std::size_t>(head[1] << 8 | head[2]), '\0');
                if (!frame.empty() &&
                    client.receiveData(frame.data(), static_cast<unsigned>(frame.size()), &stop) <= 0)
                    break;
                std::lock_guard lock(m_lock);
                m_frames.push_back({head[0], frame});
                continue;
            }
            RtspRequest request;
            int length = client.receiveLine(line, sizeof(line), &stop, -1);
            if (length <= 0)
                break;
            std::string const first = lead + std::string(line);
            request.method = first.substr(0, first.find(' '));
            request.uri = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
            request.text = first + "\r\n";
            while ((length = client.receiveLine(line, sizeof(line), &stop, -1)) > 1) {
                request.text += std::string(line) + "\r\n";
                if (std::strncmp(line, "CSeq: ", 6) == 0)
                    request.cseq = std::atoi(line + 6);
            }
            if (length <= 0)
                break;
            request.text += "\r\n";
            {
                std::lock_guard lock(m_lock);
                m_requests.push_back(request);
            }
            std::string const answer = m_script(request);
            if (answer == closeConnection) {
                client.disconnect();
                break;
            }
            std::lock_guard lock(m_lock);
            if (!answer.empty())
                client.sendData(answer.data(), static_cast<unsigned>(answer.size()), nullptr);
        }
    }

    Script m_script;
    Clients const m_clients;
    dvrNetworkServer_bsdsockets m_server;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<RtspRequest> m_requests;
    std::vector<std::pair<int, std::string>> m_frames;
    std::shared_ptr<dvrNetwork> m_client;
    std::vector<std::int64_t> m_connections;
    std::atomic<int> m_finished{0};
    std::thread m_thread;
};

// A reply with the request's CSeq, the given status and extra header lines (each ending in CR LF)
// and body.
inline std::string rtspReply(RtspRequest const& request, std::string const& status, std::string const& headers = {},
                             std::string const& body = {})
{
    std::string reply = "RTSP/1.0 " + status + "\r\nCSeq: " + std::to_string(request.cseq) + "\r\n" + headers;
    if (!body.empty())
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return reply + "\r\n" + body;
}

} // namespace dvr::testing
