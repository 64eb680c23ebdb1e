// A scripted peer for the remote SQL tests: a recorder link whose remote side answers each request text
// with chunks given by the test, in the reply format of the recorder protocol.
#pragma once

#include "database/remote_sql_link.h"
#include "objects/response_handler.h"
#include "runtime/notifier.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace database_fixture {

// A row chunk: header, CR LF, then every value followed by a zero byte.
inline std::string rowChunk(char const* header, std::vector<std::string> const& values)
{
    std::string chunk = std::string(header) + "\r\n";
    for (std::string const& value : values)
        chunk += value + '\0';
    return chunk;
}

// Answers every request sent to it with the chunks scripted for its text, on the sending thread, as
// the link's I/O thread would: one getBuffer and dataReceived per chunk. Requests are accepted while
// state is 3, 4 or 8. Keeps the texts sent, the ids deleted and the order of events.
class ScriptedPeer : public dvrRemoteSqlLink {
public:
    struct Chunk {
        std::string bytes;
        int idOffset = 0; // added to the request id: a chunk of another request
    };

    dvrNotifier& getDeviceNotifier() override { return device; }
    dvrNotifier& getSettingsNotifier() override { return settings; }
    std::optional<int> getConnectionState() const override { return state; }

    unsigned processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                            int interval, bool dropAfterFirstResponse, bool resendAfterLogin, bool sendNow) override
    {
        std::lock_guard const lock(m_lock);
        if (state != 3 && state != 4 && state != 8)
            return 0;
        CHECK_EQUAL(-1, interval);
        CHECK(!dropAfterFirstResponse && resendAfterLogin && !sendNow);
        unsigned const id = ++m_lastId;
        m_requests[id] = {handler, text.getUTF8()};
        return id;
    }

    void sendRequest(unsigned id) override
    {
        std::string text;
        dvrSharedObject<dvrResponseHandler> handler;
        {
            std::lock_guard const lock(m_lock);
            text = m_requests[id].text;
            handler = m_requests[id].handler;
            sent.push_back(text);
            events.push_back("send " + text);
        }
        if (onSend)
            onSend(id, text);
        std::vector<Chunk> const chunks = script[text];
        if (!answerOnThread) {
            for (Chunk const& chunk : chunks)
                deliver(*handler, chunk.bytes, id + chunk.idOffset);
            return;
        }
        join();
        m_thread = std::thread([handler, chunks, id] {
            for (Chunk const& chunk : chunks)
                deliver(*handler, chunk.bytes, id + chunk.idOffset);
        });
    }

    ~ScriptedPeer() override { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool deleteRequests(unsigned id) override
    {
        std::lock_guard const lock(m_lock);
        deleted.push_back(id);
        return m_requests.erase(id) != 0;
    }

    bool isRequestActive(unsigned) const override { return active; }

    // What the link's I/O thread does with one response frame.
    static void deliver(dvrResponseHandler& handler, std::string const& bytes, unsigned id)
    {
        auto const length = static_cast<unsigned>(bytes.size());
        if (void* const place = handler.getBuffer(length + 1, id)) {
            std::memcpy(place, bytes.data(), length);
            static_cast<char*>(place)[length] = '\0';
            handler.dataReceived(place, length, id);
        } else {
            std::string scratch = bytes;
            handler.dataReceived(scratch.data(), length, id);
        }
    }

    std::map<std::string, std::vector<Chunk>> script;
    std::function<void(unsigned id, std::string const& text)> onSend;
    bool answerOnThread = false;
    int state = 4;
    bool active = true;
    dvrNotifier device;
    dvrNotifier settings;
    std::vector<std::string> sent;
    std::vector<std::string> events;
    std::vector<unsigned> deleted;

private:
    struct Request {
        dvrSharedObject<dvrResponseHandler> handler;
        std::string text;
    };
    std::mutex m_lock;
    std::map<unsigned, Request> m_requests;
    unsigned m_lastId = 0;
    std::thread m_thread;
};

} // namespace database_fixture
