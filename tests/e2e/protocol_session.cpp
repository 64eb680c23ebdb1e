// What the end-to-end tests' scripted protocol clients say to a daemon.
#include "protocol_session.h"

#include "text/ustring.h"
#include "users/passwords.h"

#include <thread>

namespace dvr::e2e {

using servertest::ProtocolClient;
using servertest::Response;

bool waitForListener(int port, std::chrono::seconds limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ProtocolClient(port).connected())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

std::optional<Response> responseTo(ProtocolClient& client, std::uint32_t id, OtherResponses others)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        std::optional<Response> answer = client.readResponse(std::chrono::seconds(30));
        if (!answer)
            return std::nullopt;
        if (answer->id == id)
            return answer;
        if (others == OtherResponses::Fail)
            return std::nullopt;
    }
    return std::nullopt;
}

std::string ask(ProtocolClient& client, std::uint32_t id, std::string const& text, OtherResponses others)
{
    if (!client.request(id, -1, text))
        return "none";
    std::optional<Response> const answer = responseTo(client, id, others);
    return answer ? answer->payload : std::string("none");
}

bool encrypt(ProtocolClient& client)
{
    if (!client.sendLine("encrypt") || client.readLine(std::chrono::seconds(30)).value_or("none") != "100 OK")
        return false;
    client.startTls(std::chrono::seconds(60));
    return true;
}

std::string passwordLogin(ProtocolClient& client, std::string const& user, std::string const& password,
                          OtherResponses others)
{
    std::string const scrambled = encryptTraditionalRemoteProtocolPassword(UString::fromUTF8(password)).getUTF8();
    return ask(client, 1, "login " + user + " " + scrambled + " 12 70", others);
}

} // namespace dvr::e2e
