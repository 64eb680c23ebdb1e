// Fuzzes the replies of a remote recorder to an SQL request: each input is a series of chunks that a
// scripted link hands to a remote connection's response handler, as the link's I/O thread does, while
// a query waits. Whatever the chunks hold, the query must end, every row must carry as many names and
// values as its column count says, and no value may be read past its chunk.
#include "database/db_query.h"
#include "database/db_sql_remote.h"
#include "database/remote_reply_chunk.h"
#include "database/remote_sql_link.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "objects/response_handler.h"
#include "runtime/notifier.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers the one request with the chunks; a chunk's first byte, when odd, gives it another id. The
// request counts as gone once its chunks are delivered, so a reply without a final chunk ends too.
class Link final : public dvrRemoteSqlLink {
public:
    explicit Link(std::vector<std::string> chunks) : m_chunks(std::move(chunks)) {}
    dvrNotifier& getDeviceNotifier() override { return m_device; }
    dvrNotifier& getSettingsNotifier() override { return m_settings; }
    std::optional<int> getConnectionState() const override { return 4; }
    unsigned processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const&, int, bool,
                            bool, bool) override
    {
        m_handler = handler;
        return 7;
    }
    void sendRequest(unsigned id) override
    {
        for (std::string const& chunk : m_chunks)
            deliver(chunk, id);
        deliver(std::string(), id); // wakes the waiting thread at least once
    }
    bool deleteRequests(unsigned) override { return true; }
    bool isRequestActive(unsigned) const override { return false; }

private:
    void deliver(std::string const& chunk, unsigned id)
    {
        auto const length = static_cast<unsigned>(chunk.size());
        unsigned const chunkId = !chunk.empty() && (chunk[0] & 1) != 0 && chunk[0] != 'e' ? id + 1 : id;
        if (void* const place = m_handler->getBuffer(length + 1, chunkId)) {
            std::memcpy(place, chunk.data(), length);
            static_cast<char*>(place)[length] = '\0';
            m_handler->dataReceived(place, length, chunkId);
        }
    }

    std::vector<std::string> m_chunks;
    dvrSharedObject<dvrResponseHandler> m_handler;
    dvrNotifier m_device;
    dvrNotifier m_settings;
};

class Check final : public dvrDBQuery {
public:
    dvr::UString getQueryText() const override { return dvr::US("SELECT 1"); }
    int rowCallback(unsigned count, char const* const* names, char const* const* values) override
    {
        FUZZ_CHECK(count > 0 && count <= dvrRemoteReplyChunk::MAX_COLUMNS);
        std::size_t bytes = 0;
        for (unsigned i = 0; i < count; ++i) {
            FUZZ_CHECK(names[i] != nullptr && values[i] != nullptr);
            bytes += std::strlen(names[i]) + std::strlen(values[i]);
        }
        total += bytes;
        return ++rows == 1000 ? 1 : 0;
    }
    std::size_t rows = 0;
    std::size_t total = 0;
};

// Chunks are separated by the two bytes 0xFF 0x00 (never both inside UTF-8 text).
std::vector<std::string> split(std::string const& input)
{
    std::vector<std::string> chunks;
    std::size_t start = 0;
    while (true) {
        std::size_t const at = input.find(std::string("\xff\0", 2), start);
        chunks.push_back(input.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return chunks;
        start = at + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const input(reinterpret_cast<char const*>(data), size);
    std::vector<std::string> const chunks = split(input);
    for (std::string const& chunk : chunks) {
        dvrRemoteReplyChunk const parsed = dvrRemoteReplyChunk::parse(chunk.data(), chunk.size());
        if (parsed.kind == dvrRemoteReplyChunk::Kind::Rows) {
            FUZZ_CHECK(parsed.values.size() % parsed.columns == 0);
            for (char const* value : parsed.values) {
                bool const inside = value >= chunk.data() && value < chunk.data() + chunk.size();
                FUZZ_CHECK(!inside || std::memchr(value, '\0', static_cast<std::size_t>(chunk.data() + chunk.size() - value)));
            }
        }
        if (parsed.kind == dvrRemoteReplyChunk::Kind::Error)
            FUZZ_CHECK(parsed.errorCode != dvrDBOperation::DB_OK && parsed.errorCode != dvrDBOperation::DB_ABORT);
    }

    Link link(chunks);
    dvrDB_sql_remote db(&link, dvrDB_sql_remote::RecordingDatabase);
    Check query;
    db.executeQuery(query);
    FUZZ_CHECK(query.isFinished());
    return 0;
}
