// dvrConnection: the link objects of a recorder link's states, their status texts and the time-out of
// a command an old server may not know.
#include "link/link_connection.h"

#include "network/network.h"

#include <wx/intl.h>

#include <cmath>
#include <utility>

dvrConnection::dvrConnection(State state) : m_state(state)
{
}

dvrConnection::dvrConnection(dvrSharedObject<dvrNetwork> client, State state, std::shared_ptr<dvrClientThread> thread)
    : m_client(std::move(client)), m_state(state), m_thread(std::move(thread))
{
}

dvrConnection::~dvrConnection() = default;

bool dvrConnection::sendBytes(std::string const& bytes)
{
    if (!m_client)
        return false;
    return m_client->sendData(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr) ==
           static_cast<int>(bytes.size());
}

bool dvrConnection::isConsistent() const
{
    switch (getState()) {
    case State::Disconnected:
    case State::LostDisconnected:
        return !m_client && !m_thread;
    case State::Handshaking:
    case State::Connected:
    case State::LostHandshaking:
        return m_client && m_thread;
    default:
        return true;
    }
}

dvrSharedObject<dvrNetwork> dvrConnection::getClient() const
{
    return m_client;
}

bool dvrConnection::isEncrypted() const
{
    return m_client && m_client->isEncrypted();
}

dvr::UString connectionStatusString(int state)
{
    static char const* const texts[] = {"Uninitialized", "Disconnected", "Connecting",   "Handshaking", "Connected",
                                        "Disconnecting", "Waiting",      "Reconnecting", "Handshaking", "Resetting"};
    if (state < 0 || state > 9)
        return dvr::UString();
    return dvr::UString::fromWX(wxGetTranslation(texts[state]));
}

int unknownCommandTimeout(int connectMs)
{
    double const n = connectMs > 0 ? connectMs : 1;
    double const factor = 50.0 / std::fabs(std::log(1.0 / (n * n)) + 1.0);
    return static_cast<int>(n * static_cast<int>(factor + 0.5) + 300);
}
