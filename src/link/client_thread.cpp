// The client thread of a recorder link: writing what is queued, reading lines and response frames.
#include "link/client_thread.h"

#include "link/client_framing.h"
#include "link/device_client.h"
#include "network/network.h"
#include "runtime/login_state.h"
#include "runtime/thread_name.h"
#include "tools/steady_clock.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdio>
#include <exception>

namespace {

// A line is read into this many bytes; a longer one arrives in pieces, each taken as a line.
constexpr unsigned lineBufferSize = 4096;
// How long the socket is watched after an answer arrived: answers come in runs, and the next one is
// read as it lands rather than after a pause spent waiting for new work.
constexpr auto answerWatch = std::chrono::milliseconds(20);
// Meanwhile the socket is waited on in slices of this length, between which queued work is taken up.
constexpr int answerSliceMs = 1;
// Without answers, the longest pause spent waiting for new work.
constexpr auto workPause = std::chrono::milliseconds(10);

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void dvrThrottler::waitAndTransfer(dvrAbortChecker* checker)
{
    int const maxSpeed = m_maxSpeed.load();
    if (maxSpeed <= 0)
        return;
    auto const elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(dvrSteadyClock::now() - m_start).count();
    std::int64_t wait = std::int64_t{m_transferred} * 1000 / maxSpeed - elapsed;
    if (wait > 0) {
        if (checker == nullptr) {
            sleepMs(static_cast<int>(wait));
        } else {
            while (wait > 50 && !checker->checkForAbort()) {
                sleepMs(50);
                wait -= 50;
            }
            if (!checker->checkForAbort())
                sleepMs(static_cast<int>(wait));
        }
    }
    m_start = dvrSteadyClock::now();
}

dvrClientThread::dvrClientThread(dvrDevice_client* device, dvrSharedObject<dvrNetwork> network)
    : m_device(device), m_network(std::move(network))
{
}

// The client thread object whose thread this is; null on other threads.
thread_local dvrClientThread const* dvrClientThread::t_running = nullptr;

dvrClientThread::~dvrClientThread()
{
    stop();
    // Only the thread itself can still be running here: it finds the object gone after its step.
    std::lock_guard lock(m_joinLock);
    if (m_thread.joinable())
        m_thread.detach();
}

void dvrClientThread::stop()
{
    m_stop.store(true);
    if (t_running == this)
        return;
    std::lock_guard lock(m_joinLock);
    if (!m_thread.joinable())
        return;
    m_thread.join();
    // What was queued last ("quit" of a link closed for good) still goes out.
    writeQueuedCommands();
}

bool dvrClientThread::start()
{
    try {
        m_thread = std::thread([self = weak_from_this()] { run(self); });
        return true;
    } catch (std::exception const&) {
        return false;
    }
}

dvrSharedObject<dvrNetwork> dvrClientThread::getNetwork() const
{
    std::lock_guard lock(m_networkLock);
    return m_network;
}

dvrSharedObject<dvrNetwork> dvrClientThread::takeNetwork()
{
    dvrSharedObject<dvrNetwork> taken;
    std::lock_guard lock(m_networkLock);
    std::swap(taken, m_network);
    return taken;
}

bool dvrClientThread::checkForAbort()
{
    if (m_stop.load())
        return true;
    dvrSharedObject<dvrNetwork> const network = getNetwork();
    return !network || !network->isSocketGood();
}

void dvrClientThread::queueCmd(dvr::UString const& command, dvr::UString const& key)
{
    std::string const bytes = command.getUTF8();
    wxASSERT_MSG(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0,
                 "A queued command must end in CR LF");
    {
        std::lock_guard lock(m_commandLock);
        if (key.empty())
            m_commands.push_back(command);
        else
            m_keyedCommands[key.getUTF8()] = command;
    }
    m_device->m_requests.wakeUp();
}

void dvrClientThread::setTextCmd(dvr::UString const& text)
{
    {
        std::lock_guard lock(m_textLock);
        m_textSlot = text;
    }
    m_device->m_requests.wakeUp();
}

void dvrClientThread::disconnect()
{
    queueCmd(dvr::US("quit\r\n"));
    m_device->m_requests.clear();
}

bool dvrClientThread::write(std::string const& bytes)
{
    dvrSharedObject<dvrNetwork> const network = getNetwork();
    return network && m_device->writeUnit(*network, bytes);
}

void dvrClientThread::run(std::weak_ptr<dvrClientThread> const& self)
{
    SetThreadName("virtual void* dvrClientThread::Entry()");
    dvr::LoginState::SystemScope const system;
    std::string lineBuffer;
    lineBuffer.reserve(1024);
    bool reading = true;
    for (;;) {
        // Held for one step: a handler that releases the last link object on this thread destroys
        // the thread object only when the step is over, and the next look finds it gone.
        std::shared_ptr<dvrClientThread> const thread = self.lock();
        if (!thread || thread->m_stop.load())
            return;
        t_running = thread.get();
        if (reading)
            reading = thread->step(lineBuffer);
        else
            // The supervision notices the dead socket and closes the link, which stops this thread.
            sleepMs(10);
    }
}

bool dvrClientThread::step(std::string& lineBuffer)
{
    try {
        dvrSharedObject<dvrNetwork> const network = getNetwork();
        if (!network || !network->isSocketGood() || m_stop.load())
            return false;
        runPass(lineBuffer);
        if (m_stop.load())
            return false;
        if (!getNetwork()) {
            // A handler took the connection over: the link ends here.
            m_device->requestClose();
            return false;
        }
        return true;
    } catch (std::exception const& error) {
        wxLogError("The client thread of a recorder link failed: %s", error.what());
        return false;
    }
}

void dvrClientThread::runPass(std::string& lineBuffer)
{
    m_device->keepFrameCacheFeed(m_frameCacheFeed);
    writeQueuedCommands();
    m_device->reportPlaybackPosition(m_reportedSecond);
    if (m_stop.load())
        return;
    writeQueuedRequests();

    dvrSharedObject<dvrNetwork> const network = getNetwork();
    if (!network)
        return;
    if (!network->waitForData(0)) {
        waitForAnswerOrWork(*network);
        return;
    }
    if (!readOne(lineBuffer)) {
        m_throttler.setTransferredAmount(0);
        sleepMs(5);
    }
}

void dvrClientThread::waitForAnswerOrWork(dvrNetwork& network)
{
    if (dvrSteadyClock::now() - m_lastLine >= answerWatch) {
        m_device->m_requests.waitForWork(workPause);
        return;
    }
    for (int slice = 0; slice < workPause.count() / answerSliceMs; ++slice) {
        if (network.waitForData(answerSliceMs) || m_device->m_requests.waitForWork(std::chrono::milliseconds(0)))
            return;
    }
}

void dvrClientThread::writeQueuedCommands()
{
    std::string text;
    {
        std::lock_guard lock(m_textLock);
        if (!(m_textSlot == m_lastText)) {
            m_lastText = m_textSlot;
            text = m_textSlot.getUTF8();
        }
        m_textSlot = dvr::UString();
    }
    if (!text.empty())
        write(text);

    std::unique_lock lock(m_commandLock);
    std::size_t count = m_commands.size();
    while (count-- > 0 && !m_commands.empty()) {
        dvr::UString const command = m_commands.front();
        m_commands.pop_front();
        std::string const bytes = command.getUTF8();
        if (!dvr::client::isPureAscii(bytes.c_str()))
            wxFAIL_MSG("A command line of the link holds a byte outside ASCII");
        lock.unlock();
        write(bytes);
        lock.lock();
    }
    std::map<std::string, dvr::UString> keyed;
    keyed.swap(m_keyedCommands);
    lock.unlock();
    for (auto const& [key, command] : keyed)
        write(command.getUTF8());
}

void dvrClientThread::writeQueuedRequests()
{
    std::deque<std::uint32_t> send;
    std::deque<std::uint32_t> remove;
    m_device->m_requests.takeQueues(send, remove);
    for (std::uint32_t const id : send) {
        std::string frame;
        {
            std::lock_guard lock(m_device->getRequestsMutex());
            dvrDevice_client::Request const* const request = m_device->getRequest(id);
            if (request == nullptr)
                continue;
            frame = dvrDevice_client::requestFrame(id, *request);
        }
        write(frame);
    }
    for (std::uint32_t const id : remove)
        write(dvrDevice_client::deletionLine(id));
}

bool dvrClientThread::readOne(std::string& lineBuffer)
{
    dvrSharedObject<dvrNetwork> const network = getNetwork();
    if (!network)
        return false;
    m_throttler.waitAndTransfer(this);
    lineBuffer.resize(lineBufferSize);
    int const result = network->receiveLine(lineBuffer.data(), lineBufferSize, this, -1);
    if (m_stop.load() || result < 0)
        return m_stop.load();
    m_throttler.setTransferredAmount(static_cast<unsigned>(result));
    m_device->alive();
    m_lastLine = dvrSteadyClock::now();

    dvr::client::ResponseHeader header;
    long badLength = 0;
    switch (dvr::client::parseResponseLine(lineBuffer.data(), header, badLength)) {
    case dvr::client::LineKind::Other:
        return true;
    case dvr::client::LineKind::BadLength:
        wxLogWarning(wxGetTranslation("Invalid data length (%ld bytes), ignoring..."), badLength);
        return true;
    case dvr::client::LineKind::Response:
        break;
    }
    if (!m_stop.load())
        deliver(header.id, header.length, lineBuffer);
    return true;
}

void dvrClientThread::deliver(std::uint32_t id, std::uint32_t length, std::string& lineBuffer)
{
    dvrSharedObject<dvrResponseHandler> const handler = m_device->m_requests.takeAnswerHandler(id);
    void* const buffer = handler ? handler->getBuffer(length + 1, id) : nullptr;
    unsigned count = 0;
    if (length > 0) {
        void* destination = buffer;
        if (destination == nullptr) {
            lineBuffer.resize(std::size_t{length} + 1);
            destination = lineBuffer.data();
        }
        m_throttler.waitAndTransfer(this);
        dvrSharedObject<dvrNetwork> const network = getNetwork();
        int const read = network ? network->receiveData(destination, length, this) : -1;
        count = read > 0 ? static_cast<unsigned>(read) : 0;
        m_throttler.setTransferredAmount(count);
    }
    if (buffer != nullptr)
        static_cast<unsigned char*>(buffer)[count] = 0;
    if (handler)
        handler->dataReceived(buffer, count, id);
    // The line buffer keeps its line size: a large dropped payload does not hold its memory.
    if (lineBuffer.capacity() > 1024 * 1024)
        std::string().swap(lineBuffer);
}
