// What the end-to-end tests' scripted protocol clients say to a daemon: waiting for its listener,
// requests and their answers, TLS and the password login as the desktop client sends it.
#pragma once

#include "server/tests/protocol_client.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace dvr::e2e {

// What reading an answer does with responses to other requests that come before it.
enum class OtherResponses {
    Fail,     // the next response must answer the request
    PassOver, // a stream's frames sent before it was deleted may still come first
};

// Whether a client connects to the port on loopback within the time.
bool waitForListener(int port, std::chrono::seconds limit);

// The next response to the request (each read waits at most 30 s); nothing when none came in time,
// the connection closed or, under OtherResponses::Fail, the next response answered another request.
std::optional<servertest::Response> responseTo(servertest::ProtocolClient& client, std::uint32_t id,
                                               OtherResponses others = OtherResponses::Fail);

// Sends the request and answers the payload of its response, or "none" when there was none.
std::string ask(servertest::ProtocolClient& client, std::uint32_t id, std::string const& text,
                OtherResponses others = OtherResponses::Fail);

// Asks for TLS and switches the client to it; false when the server did not agree. The daemon's
// handshake under the sanitizers on a busy machine can take longer than a desktop client waits.
bool encrypt(servertest::ProtocolClient& client);

// The answer to a password login (request 1) in the form the desktop client sends it, the password
// scrambled: "login successful" or "login failed" with their NUL byte, or "none".
std::string passwordLogin(servertest::ProtocolClient& client, std::string const& user, std::string const& password,
                          OtherResponses others = OtherResponses::Fail);

} // namespace dvr::e2e
