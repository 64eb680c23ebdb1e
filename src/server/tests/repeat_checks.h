// Checks of repeated requests for the request tests: the next answer of one request, the next answer
// with something in it, and that a request stays silent (a repeated run with nothing to tell sends
// nothing at all) or answers only with responses of length 0.
#pragma once

#include "server/tests/protocol_client.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servertest {

// The next response of the request id, passing over the answers of other requests; none when none
// comes in time.
inline std::optional<Response> nextOf(ProtocolClient& client, std::uint32_t id)
{
    for (;;) {
        std::optional<Response> response = client.readResponse();
        if (!response || response->id == id)
            return response;
    }
}

// The payload of the next response of the request id; "<none>" when none comes in time.
inline std::string nextPayload(ProtocolClient& client, std::uint32_t id)
{
    std::optional<Response> const response = nextOf(client, id);
    return response ? response->payload : std::string("<none>");
}

// The first non-empty payload of each of the request ids, whatever order they come in; an id whose
// answer does not come in time is missing from the result.
inline std::map<std::uint32_t, std::string> nextNonEmptyOfEach(ProtocolClient& client,
                                                               std::vector<std::uint32_t> const& ids)
{
    std::map<std::uint32_t, std::string> found;
    while (found.size() < ids.size()) {
        std::optional<Response> const response = client.readResponse();
        if (!response)
            break;
        bool const wanted = std::find(ids.begin(), ids.end(), response->id) != ids.end();
        if (wanted && !response->payload.empty())
            found.emplace(response->id, response->payload);
    }
    return found;
}

// The first non-empty payload of the request id; "<none>" when none comes in time.
inline std::string nextNonEmpty(ProtocolClient& client, std::uint32_t id)
{
    std::map<std::uint32_t, std::string> const found = nextNonEmptyOfEach(client, {id});
    return found.empty() ? std::string("<none>") : found.begin()->second;
}

// Whether the request id, repeated at a short interval, answers every run with a response of length 0:
// at least one comes, and every one that comes before the answer to an echo sent now and within
// 100 ms after it is empty. Answers of other requests are passed over.
inline bool answersOnlyEmpty(ProtocolClient& client, std::uint32_t id)
{
    constexpr std::uint32_t echoId = 9998;
    client.request(echoId, -1, "echo empty");
    int empty = 0;
    std::optional<std::chrono::steady_clock::time_point> end;
    for (;;) {
        auto const now = std::chrono::steady_clock::now();
        if (end && now >= *end)
            return empty > 0;
        auto const limit =
            end ? std::chrono::duration_cast<std::chrono::milliseconds>(*end - now) : std::chrono::milliseconds(10000);
        std::optional<Response> const response = client.readResponse(limit);
        if (!response)
            return end && empty > 0;
        if (response->id == id) {
            if (!response->payload.empty())
                return false;
            ++empty;
        } else if (response->id == echoId && !end) {
            end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        }
    }
}

// Whether the request id sends nothing: neither before the answer to an echo sent now nor within
// 100 ms after it. Answers of other requests are passed over.
inline bool staysQuiet(ProtocolClient& client, std::uint32_t id)
{
    constexpr std::uint32_t echoId = 9999;
    client.request(echoId, -1, "echo quiet");
    for (;;) {
        std::optional<Response> const response = client.readResponse();
        if (!response || response->id == id)
            return false;
        if (response->id == echoId)
            break;
    }
    for (;;) {
        std::optional<Response> const response = client.readResponse(std::chrono::milliseconds(100));
        if (!response)
            return true;
        if (response->id == id)
            return false;
    }
}

} // namespace servertest
