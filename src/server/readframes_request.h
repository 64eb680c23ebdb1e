// dvrServerRequest_readframes: recorded frames fetched by their place in this recorder's page files.
#pragma once

#include "server/server_request.h"

#include <cstdint>
#include <string>
#include <vector>

// "readframes <count> <insertBefore> <insertAfter>" followed by count triples "<partition letter>
// <page file number> <offset>" (or the short form "readframes <count>" and the triples, recognised
// when word 2 is one letter a..z and the words number exactly 3 x count + 2). Answers the chunk
// lengths as decimal numbers joined by single spaces, a NUL byte, then the chunks in request order:
// insertBefore zero bytes, the frame record as stored (with the records written together behind it),
// insertAfter zero bytes. Malformed words are logged ("Failed to parse request ...") and read as 0 or
// empty; a count larger than the triples present is cut to them, and a negative count reads nothing.
//
// Needs the right "c_rec"; without it the reply is empty. Each frame must also belong to a camera the
// login may see (by the device and channel of its extended header); a frame of another camera, or of
// no known camera for a login that is not an administrator, gets a chunk of its paddings only. A
// reply is kept below 256 MiB: frames that do not fit get paddings-only chunks too. Made on the
// connection's receiver thread; process runs on a scheduler worker.
class dvrServerRequest_readframes : public dvrServerRequest {
public:
    // One frame's place: the partition letter (the first character of its word, NUL when empty), the
    // page file number and the byte offset, taken as unsigned 32-bit values.
    struct FilePtr {
        std::string partition;
        std::int32_t fileNumber = 0;
        std::int32_t offset = 0;
    };

    // The largest reply, in bytes.
    static constexpr std::size_t maxReplyBytes = 256u * 1024 * 1024;

    dvrServerRequest_readframes(dvrServerThread* connection, std::string const& text);
    void process() override;

    std::vector<FilePtr> const& frames() const { return m_frames; }
    std::int32_t insertBefore() const { return m_insertBefore; }
    std::int32_t insertAfter() const { return m_insertAfter; }

private:
    void logParseFailure(char const* what) const;

    std::vector<FilePtr> m_frames;
    std::int32_t m_insertBefore = 0;
    std::int32_t m_insertAfter = 0;
};
