// The response writer of a protocol connection.
#include "server/server_sender_thread.h"

#include "network/network.h"
#include "objects/setting_set.h"
#include "protocol/response_frame.h"
#include "runtime/thread_name.h"
#include "server/server_thread.h"
#include "users/global_state.h"

#include <wx/log.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

dvrServerSenderThread::dvrServerSenderThread(dvrServerThread& connection) : m_connection(connection) {}

dvrServerSenderThread::~dvrServerSenderThread()
{
    stop();
}

bool dvrServerSenderThread::start()
{
    return m_thread.start([this] { Entry(); });
}

void dvrServerSenderThread::stop()
{
    m_stop.store(true);
    wakeUp();
    if (m_thread.joinable())
        m_thread.join();
}

void dvrServerSenderThread::wakeUp()
{
    {
        std::lock_guard lock(m_wakeLock);
        m_woken = true;
    }
    m_wakeSignal.notify_one();
}

bool dvrServerSenderThread::checkForAbort()
{
    return m_stop.load();
}

void dvrServerSenderThread::Entry()
{
    SetThreadName("virtual void* dvrServerSenderThread::Entry()");
    if (dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>()) {
        dvrSettingSet* const settings = state->globalSettings();
        if (settings != nullptr && settings->getB(dvr::US("printstatistics"))) {
            std::lock_guard turn(m_sendTurn);
            m_statistics.emplace(std::clock());
        }
    }
    try {
        while (!checkForAbort() && !m_connection.quitRequested()) {
            // Taking the send lock writes the rest of a frame that went out without waiting.
            if (m_connection.socket.hasTail()) {
                auto const sending = m_connection.socket.holdSending();
            }
            bool const sentRows = m_connection.sql.send(m_sqlBuffer, this, m_connection.socket) > 0;
            bool sent = false;
            {
                std::lock_guard turn(m_sendTurn);
                sent = sendNext();
                printStatisticsIfDue();
            }
            if (sent || sentRows)
                continue;
            // A running statement's rows are looked at often; otherwise only a wake-up is waited for.
            auto const pause = std::chrono::milliseconds(m_connection.sql.any() ? 20 : 1000);
            std::unique_lock lock(m_wakeLock);
            m_wakeSignal.wait_for(lock, pause, [this] { return m_woken; });
            m_woken = false;
        }
    } catch (std::exception const& failure) {
        wxLogError("[SERVER] The sender of %s failed: %s", m_connection.getConnectionName().getWX(),
                   wxString::FromUTF8(failure.what()));
        m_connection.setQuit();
    }
}

void dvrServerSenderThread::sendNowOrWake()
{
    std::unique_lock turn(m_sendTurn, std::try_to_lock);
    if (!turn.owns_lock()) {
        wakeUp();
        return;
    }
    while (!checkForAbort() && !m_connection.quitRequested() && sendNext()) {
    }
}

bool dvrServerSenderThread::sendWithoutWaiting(dvrServerRequest& request)
{
    std::unique_lock turn(m_sendTurn, std::try_to_lock);
    if (!turn.owns_lock() || !m_connection.runs.sendQueueEmpty())
        return false;
    dvrSharedObject<dvrNetwork> const network = m_connection.getNetwork();
    if (!network || !network->isSocketGood()) {
        m_connection.setQuit();
        return true;
    }
    dvrServerRequest::OutsidePieces const outside = request.outsidePieces();
    std::size_t const size = request.responseSize() + outside.first.size() + outside.second.size();
    std::string const header = dvr::protocol::responseHeader(request.id, size);
    std::string_view const framed = request.framedResponse(header);
    auto const sending = m_connection.socket.trySending();
    if (!sending.owns_lock() || m_connection.socket.hasTail() || framed.empty())
        return false;
    m_connection.touchActivity();
    std::array<std::string_view, 3> const pieces{framed, outside.first, outside.second};
    if (!m_connection.socket.sendWithoutWaiting(*network, pieces))
        m_connection.setQuit();
    else if (m_connection.socket.hasTail())
        wakeUp();
    if (m_statistics)
        m_statistics->add(request.name(), size);
    return true;
}

bool dvrServerSenderThread::sendNext()
{
    std::optional<dvrServerThread::ProcessedTask> const entry = m_connection.firstToSend();
    if (!entry)
        return false;
    dvrSharedObject<dvrServerRequest> const request =
        entry->task ? dvrSharedObject<dvrServerRequest>(entry->task->request) : dvrSharedObject<dvrServerRequest>();
    dvrSharedObject<dvrNetwork> const network = m_connection.getNetwork();
    if (!network || !network->isSocketGood()) {
        m_connection.setQuit();
    } else if (request && request->hasResponse.load()) {
        m_connection.touchActivity();
        std::string_view const payload = request->response();
        std::string const header = dvr::protocol::responseHeader(request->id, payload.size());
        std::string_view const framed = request->framedResponse(header);
        auto const sending = m_connection.socket.holdSending();
        if (!framed.empty()) {
            if (network->sendData(framed.data(), static_cast<unsigned>(framed.size()), this) <= 0)
                m_connection.setQuit();
        } else if (network->sendText(header, this) <= 0) {
            m_connection.setQuit();
        } else if (!payload.empty() &&
                   network->sendData(payload.data(), static_cast<unsigned>(payload.size()), this) <= 0) {
            m_connection.setQuit();
        }
        if (m_statistics)
            m_statistics->add(request->name(), payload.size());
    }
    m_connection.sendDone();
    return true;
}

void dvrServerSenderThread::printStatisticsIfDue()
{
    if (!m_statistics)
        return;
    std::string const report = m_statistics->takeReportIfDue(std::clock());
    if (!report.empty())
        std::fputs(report.c_str(), stderr);
}
