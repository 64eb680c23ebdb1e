// Taking apart the chunks of a remote recorder's reply to an SQL request.
#include "database/remote_reply_chunk.h"

#include <boost/optional.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Static storage, so padding pointers in values stay valid however long the chunk object lives.
constexpr char emptyValue[] = "";

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A whole piece as a decimal number with an optional sign; none for anything else.
bool readNumber(std::string_view piece, std::int64_t& number)
{
    // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    auto const [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // The end check refuses trailing characters such as "12x"; a number beyond 64 bits already
    // fails through error.
    return error == std::errc() && end == piece.data() + piece.size() && !piece.empty();
}

} // namespace

dvrRemoteReplyChunk dvrRemoteReplyChunk::parse(char const* data, std::size_t length)
{
    dvrRemoteReplyChunk chunk;
    // Null data counts as an empty chunk, which falls through to parseRows and stays Malformed.
    std::string_view const text(data, data == nullptr ? 0 : length);
    if (text.starts_with("done"))
        chunk.kind = Kind::Done;
    else if (text.starts_with("error"))
        chunk.parseError(text.data(), text.size());
    else
        chunk.parseRows(text.data(), text.size());
    return chunk;
}

// Stores the fallback code and text first, so that each early return leaves a complete error
// result.
void dvrRemoteReplyChunk::parseError(char const* data, std::size_t length)
{
    kind = Kind::Error;
    errorCode = dvrDBOperation::DB_ERROR;
    errorText = dvr::US("Invalid response format");

    // Skips the five letters of "error"; parse has checked that prefix, so the subtraction cannot
    // wrap.
    std::string_view rest(data + 5, length - 5);
    rest = rest.substr(0, rest.find('\0'));
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    // Counts the sign as well: "-12 text" gives 3. A sign alone gives 1 and is then refused by
    // readNumber.
    std::size_t digits = (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) ? 1 : 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    std::int64_t code = 0;
    if (!readNumber(rest.substr(0, digits), code) || code < INT32_MIN || code > INT32_MAX)
        return;
    boost::optional<dvr::UString> const message = dvr::UString::tryFromUTF8(std::string(rest.substr(digits)));
    if (!message)
        return;
    dvr::UString const trimmed = message->trimLeft();
    // An error reply that carries a success code would let a failed request pass as done.
    if (code == dvrDBOperation::DB_OK || code == dvrDBOperation::DB_ABORT) {
        if (!trimmed.empty())
            errorText = trimmed;
        return;
    }
    errorCode = static_cast<dvrDBOperation::ErrorCode>(code);
    errorText = trimmed;
}

// Leaves kind at Malformed until all three header numbers are accepted.
void dvrRemoteReplyChunk::parseRows(char const* data, std::size_t length)
{
    std::string_view const chunk(data, length);
    // Reaches to the first zero byte, so it usually includes the first value: "0 2 3\r\nid" for
    // three columns. The loop stops after three numbers and never reads "id" as one.
    std::string_view const header = chunk.substr(0, chunk.find('\0'));

    std::int64_t numbers[3] = {};
    std::size_t found = 0;
    std::size_t position = 0;
    while (found < 3) {
        while (position < header.size() && isSeparator(header[position]))
            ++position;
        if (position == header.size())
            break;
        std::size_t end = position;
        while (end < header.size() && !isSeparator(header[end]))
            ++end;
        if (!readNumber(header.substr(position, end - position), numbers[found]))
            return;
        ++found;
        position = end;
    }
    // Refusing zero columns also keeps the modulo in the padding loop from dividing by zero.
    if (found < 3 || numbers[2] <= 0 || numbers[2] > MAX_COLUMNS)
        return;
    kind = Kind::Rows;
    first = numbers[0];
    next = numbers[1];
    columns = static_cast<unsigned>(numbers[2]);

    std::size_t const lineEnd = header.find("\r\n");
    // From here the chunk remains Rows, with its numbers set but no values.
    if (lineEnd == std::string_view::npos || first > next || lineEnd + 2 >= chunk.size())
        return;
    std::size_t start = lineEnd + 2;
    while (start < chunk.size()) {
        std::size_t const zero = chunk.find('\0', start);
        if (zero == std::string_view::npos) {
            // The chunk has no zero byte to end this value, so the copy supplies one.
            m_cutValue = std::make_unique<std::string>(chunk.substr(start));
            values.push_back(m_cutValue->c_str());
            break;
        }
        values.push_back(data + start);
        start = zero + 1;
    }
    // Fills the last row so that row() can be read across all columns: 4 values in 3 columns get 2
    // empty ones, making 2 rows.
    while (values.size() % columns != 0)
        values.push_back(emptyValue);
}
