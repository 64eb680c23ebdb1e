// Serial lines over TCP: the port text, the bounded connect off the main loop, the greeting put aside
// and the byte transfer.
#include "serial/serial_port_rfc2217.h"

#include "network/ip_address.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "runtime/task.h"
#include "runtime/task_scheduler.h"
#include "serial/serial_timing.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace dvr {

namespace {

// Ends a wait once its time ran out or the port is going.
class DeadlineChecker final : public dvrAbortChecker {
public:
    // The deadline is fixed here, so the time runs from construction and not from the first check;
    // each wait needs its own checker.
    DeadlineChecker(int ms, std::atomic<bool> const& ending)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)), m_ending(ending)
    {
    }
    bool checkForAbort() override { return m_ending.load() || std::chrono::steady_clock::now() >= m_deadline; }

private:
    std::chrono::steady_clock::time_point const m_deadline;
    // Refers to the port's own flag, so setting it in the destructor is seen by a wait already
    // running.
    std::atomic<bool> const& m_ending;
};

// The TCP port of the text after the first colon: the whole of it as a decimal number (blanks before
// it allowed), else 23.
int tcpPortOf(std::string const& spec)
{
    std::size_t const colon = spec.find(':');
    if (colon == std::string::npos)
        return 23;
    std::string const text = spec.substr(colon + 1);
    char const* const start = text.c_str();
    char* end = nullptr;
    // "host:4001" gives 4001, while "host:", "host:40x" and "host:1:2" all give 23.
    long const value = std::strtol(start, &end, 10);
    bool const hasDigits = end != start && std::isdigit(static_cast<unsigned char>(end[-1])) != 0;
    if (!hasDigits || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return 23;
    return static_cast<int>(value);
}

// One connect attempt of a port on a scheduler worker. Ports are never deleted while the process
// runs, so the plain pointer stays valid.
class ConnectTask final : public Task {
public:
    explicit ConnectTask(SerialPort_rfc2217* port) : Task(0), m_port(port) {}
    void execute() override { m_port->connectNow(); }

private:
    SerialPort_rfc2217* const m_port;
};

} // namespace

SerialPort_rfc2217::SerialPort_rfc2217(UString const& spec)
    : SystemSerialPort(spec), m_host(UString::fromUTF8(spec.getUTF8().substr(0, spec.getUTF8().find(':')))),
      m_port(tcpPortOf(spec.getUTF8()))
{
}

SerialPort_rfc2217::~SerialPort_rfc2217()
{
    // Set before close so that a connect, greeting or send wait in progress aborts at its next
    // check.
    m_ending.store(true);
    close();
}

// Speed and parity are not used. With a scheduler the result is true even when the connect is
// still pending or could not be queued; the port then gets into the table, and a later create can
// retry it through reconnectWhenDown.
bool SerialPort_rfc2217::open(PortSpeed, Parity)
{
    if (coreServices().taskScheduler() == nullptr)
        return connectNow();
    {
        std::lock_guard const lock(m_lock);
        // Set before the push: the worker may finish at once, and a later write would overwrite
        // its Up or Down.
        m_state = State::Connecting;
    }
    if (!pushConnect()) {
        std::lock_guard const lock(m_lock);
        // Left at Connecting, the port would never be retried, as reconnectWhenDown returns early
        // in that state.
        m_state = State::Down;
    }
    return true;
}

bool SerialPort_rfc2217::pushConnect()
{
    TaskScheduler* const scheduler = coreServices().taskScheduler();
    if (scheduler == nullptr)
        return false;
    auto task = std::make_unique<ConnectTask>(this);
    if (!scheduler->pushTask(task.get()))
        return false;
    // An accepted task belongs to the scheduler; a refused one is still owned here and deleted on
    // return.
    task.release();
    return true;
}

void SerialPort_rfc2217::reconnectWhenDown()
{
    {
        std::lock_guard const lock(m_lock);
        // Test and change share one lock, so two callers cannot both start a connect.
        if (m_state == State::Connecting || m_state == State::Up)
            return;
        m_state = State::Connecting;
    }
    // Falls back to connecting on the calling thread, after the lock is released because
    // connectNow takes it itself.
    if (!pushConnect())
        connectNow();
}

bool SerialPort_rfc2217::connectNow()
{
    {
        std::lock_guard const lock(m_lock);
        m_state = State::Connecting;
    }
    // Connecting and reading the greeting run without m_lock, so transfers meanwhile return at
    // once instead of waiting for the attempt.
    std::shared_ptr<dvrNetworkClient> const client(dvrNetworkClient::create());
    int error = 0;
    DeadlineChecker connectWait(serial_timing::sc_connectWaitMs, m_ending);
    bool const connected =
        client && client->connect(dvrIPAddress(m_host, m_port), &error, &connectWait) == ConnectResult::Connected &&
        client->isSocketGood();
    if (!connected) {
        // wxLogSysError appends the text of the current system error, so the connect's code is put
        // in errno first.
        errno = error;
        wxLogSysError(wxGetTranslation("Host %s could not be contacted"), getName().getWX());
        std::lock_guard const lock(m_lock);
        m_state = State::Down;
        return false;
    }
    if (client->hasData()) {
        // A server that greets its client: what it sends now belongs to no serial line.
        unsigned char greeting[1024];
        DeadlineChecker greetingWait(serial_timing::sc_greetingWaitMs, m_ending);
        int const count = client->receiveData(greeting, sizeof greeting, &greetingWait);
        if (count > 0) {
            std::fwrite(greeting, 1, static_cast<std::size_t>(count), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }
    std::lock_guard const lock(m_lock);
    // Published only after the greeting was read, so doRecvData cannot hand those bytes to a user.
    m_connection = client;
    m_state = State::Up;
    return true;
}

bool SerialPort_rfc2217::close()
{
    std::shared_ptr<dvrNetwork> closing;
    {
        std::lock_guard const lock(m_lock);
        // Taken out under the lock but disconnected outside it. A transfer still running holds its
        // own shared pointer, so the object outlives this call.
        closing = std::move(m_connection);
        m_connection.reset();
        // Connecting is kept, since an attempt under way will set the state itself.
        if (m_state == State::Up)
            m_state = State::Down;
    }
    return closing && closing->disconnect();
}

std::shared_ptr<dvrNetwork> SerialPort_rfc2217::connection() const
{
    std::lock_guard const lock(m_lock);
    return m_connection;
}

int SerialPort_rfc2217::doRecvData(unsigned char* buffer, unsigned size)
{
    std::shared_ptr<dvrNetwork> const line = connection();
    if (!line) {
        std::lock_guard const lock(m_lock);
        // While connecting, "nothing yet" is 0; -1 is reported once the line is down.
        return m_state == State::Down ? -1 : 0;
    }
    if (size == 0)
        return 0;
    int const count = line->receiveData(buffer, size, nullptr, true);
    if (count < 0 || !line->isSocketGood()) {
        // Moves the state from Up to Down, which lets the next create of this port text reconnect.
        close();
        return -1;
    }
    return count;
}

int SerialPort_rfc2217::doSendData(unsigned char const* data, unsigned length)
{
    std::shared_ptr<dvrNetwork> const line = connection();
    if (!line)
        return -1;
    DeadlineChecker sendWait(serial_timing::sc_writeWaitMs, m_ending);
    int const count = line->sendData(data, length, &sendWait);
    // A partial write counts as failure: 5 of 7 bytes returns -1. The connection is dropped only
    // if the socket itself is bad, so a mere timeout keeps it.
    if (count < 0 || static_cast<unsigned>(count) != length) {
        if (!line->isSocketGood())
            close();
        return -1;
    }
    return count;
}

} // namespace dvr
