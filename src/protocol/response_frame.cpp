// The "response" line of an answer frame.
#include "protocol/response_frame.h"

namespace dvr::protocol {

std::string responseHeader(std::uint32_t id, std::size_t length)
{
    std::string line(responseWord);
    line += ' ';
    line += std::to_string(id);
    line += ' ';
    line += std::to_string(length);
    line += "\r\n";
    return line;
}

} // namespace dvr::protocol
