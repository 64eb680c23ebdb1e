// The line reader of a protocol connection.
#include "server/server_receiver_thread.h"

#include "network/buffered_reader.h"
#include "network/network.h"
#include "runtime/thread_name.h"
#include "server/server_thread.h"
#include "text/utf8.h"
#include "text/ustring.h"

#include <wx/log.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// receiveLine's result for a buffer that filled before the line ended; with it and above, the line
// is too long.
constexpr int overlongResult = static_cast<int>(dvrServerThread::receiveBufferSize) - 1;
// How long an idle receiver waits for bytes before it looks at its stop request again: a safety net,
// like the loop's idle wait, since stopping shuts the socket down and that ends the wait at once.
constexpr int receiveWaitMs = 1000;

} // namespace

dvrServerReceiverThread::dvrServerReceiverThread(dvrServerThread& connection) : m_connection(connection) {}

dvrServerReceiverThread::~dvrServerReceiverThread()
{
    stop();
}

bool dvrServerReceiverThread::start()
{
    return m_thread.start([this] { Entry(); });
}

void dvrServerReceiverThread::stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

bool dvrServerReceiverThread::checkForAbort()
{
    return m_stop.load();
}

void dvrServerReceiverThread::Entry()
{
    SetThreadName("virtual void* dvrServerReceiverThread::Entry()");
    dvr::LoginState::current() = m_connection.getLoginState();
    dvr::LoginState::current().forceAdminMode = false;
    try {
        // The reader reads ahead, so every read of the connection goes through it from here on; it
        // keeps the socket it reads alive.
        dvrSharedObject<dvrNetwork> const network = m_connection.getNetwork();
        if (!network) {
            m_connection.setQuit();
            return;
        }
        dvrBufferedReader reader(*network);
        m_connection.lineReader = &reader;
        auto const buffer = std::make_unique<char[]>(dvrServerThread::receiveBufferSize);
        // A role switch hands the connection to a link device: from then on nothing here reads it.
        while (!checkForAbort() && !m_connection.quitRequested() && m_connection.getNetwork()) {
            if (!handleNextLine(*network, reader, buffer.get()))
                reader.waitForData(receiveWaitMs);
        }
        m_connection.lineReader = nullptr;
    } catch (std::exception const& failure) {
        m_connection.lineReader = nullptr;
        wxLogError("[SERVER] The receiver of %s failed: %s", m_connection.getConnectionName().getWX(),
                   wxString::FromUTF8(failure.what()));
        m_connection.setQuit();
    }
}

bool dvrServerReceiverThread::handleNextLine(dvrNetwork& network, dvrBufferedReader& reader, char* buffer)
{
    if (!network.isSocketGood()) {
        m_connection.setQuit();
        return false;
    }
    if (!reader.hasData())
        return false;
    m_connection.touchActivity();
    int const result = reader.receiveLine(buffer, dvrServerThread::receiveBufferSize, this, -1);
    if (checkForAbort())
        m_connection.setQuit();
    if (result < 0 || result >= overlongResult) {
        if (result >= overlongResult)
            wxLogWarning("[SERVER] Line too long from client %s, closing the connection",
                         m_connection.getConnectionName().getWX());
        m_connection.setQuit();
        return true;
    }
    if (result <= 1)
        return true;
    std::size_t const length = ::strnlen(buffer, static_cast<std::size_t>(result - 1));
    if (utf8_check(buffer, static_cast<unsigned>(length)) != nullptr) {
        // Logged once per connection: a client that sends nothing else cannot fill the log.
        if (m_connection.connectionSession().firstRefusal(dvrServerThread::Refusal::Text))
            wxLogError("Invalid UTF-8 received from client %s", m_connection.getConnectionName().getWX());
        return true;
    }
    if (m_connection.handleMessage(dvr::UString::fromUTF8(std::string(buffer, length)), this) <= 0)
        m_connection.setQuit();
    return true;
}
