// dvrRemoteReplyChunk: one chunk of a remote recorder's reply to an SQL request, taken apart.
#pragma once

#include "database/db_operation.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A reply is zero or more row chunks and one final chunk: "done", or "error <code> <message>". A row
// chunk is a header "<first> <next> <columns>" (row numbers; row 0 holds the column names), CR LF, then
// zero-terminated values, `columns` of them per row; a chunk cut inside a row leaves the row's missing
// values empty. Values carry no escaping, and SQL NULL arrives as an empty value.
//
// parse reads a chunk of `length` bytes and never past them, whatever the bytes are. The values point
// into the chunk, except a last value cut before its zero byte, which is copied; so they stay valid
// while both the chunk and this object live. A plain value used by one thread.
class dvrRemoteReplyChunk {
public:
    enum class Kind {
        Done,      // the reply ended without error
        Error,     // the reply ended with errorCode and errorText
        Rows,      // a row chunk
        Malformed, // a row chunk whose header cannot be read; ignored
    };

    // More values per row than SQLite can ever give; a header asking for more is malformed.
    static constexpr std::int64_t MAX_COLUMNS = 32767;

    static dvrRemoteReplyChunk parse(char const* data, std::size_t length);

    Kind kind = Kind::Malformed;

    // Error: the remote side's code and message. An "error" chunk without a number, with a number that
    // does not fit, with a message that is not UTF-8, or with a code that would read as success (0 or
    // 4) ends with DB_ERROR and "Invalid response format"; the message is kept when it was readable.
    dvrDBOperation::ErrorCode errorCode = dvrDBOperation::DB_OK;
    dvr::UString errorText;

    // Rows: the header's numbers and the values, columns per row (the last row padded with empty
    // values); no values when the chunk holds only a header.
    std::int64_t first = 0;
    std::int64_t next = 0;
    unsigned columns = 0;
    std::vector<char const*> values;

    std::size_t rowCount() const { return columns == 0 ? 0 : values.size() / columns; }
    char const* const* row(std::size_t index) const { return values.data() + index * columns; }

private:
    void parseError(char const* data, std::size_t length);
    void parseRows(char const* data, std::size_t length);

    // A last value cut before its zero byte; on the heap, so that moving the chunk keeps its address.
    std::unique_ptr<std::string> m_cutValue;
};
