// The remote entity link: observing a remote recorder's subtree, applying its answers and sending
// local changes back.
#include "objects/entity_link.h"

#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/entity_serializer.h"
#include "objects/response_handler.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The connection state in which the link is logged in and usable.
constexpr int connectedState = 4;

bool isAscii(std::string const& text)
{
    for (char const byte : text) {
        if (static_cast<unsigned char>(byte) > 0x7F)
            return false;
    }
    return true;
}

std::string trimmed(std::string const& text)
{
    char const* const blanks = " \t\r\n\v\f";
    std::size_t const first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

dvrEntitySynchronizer_client::dvrEntitySynchronizer_client(dvrEntityLinkDevice* device, dvrEntityPath const& localPath,
                                                           dvrEntityPath const& remotePath, bool sendAdditions,
                                                           boost::optional<dvr::LoginState> const& user)
    : dvrEntitySynchronizerOutput(localPath, remotePath, sendAdditions, user), m_device(device),
      m_deviceNotifier(device != nullptr ? &device->getDeviceNotifier() : nullptr),
      m_settingsNotifier(device != nullptr ? &device->getSettingsNotifier() : nullptr),
      m_firstResponsePending(sendAdditions)
{
    if (device != nullptr) {
        m_deviceNotifier->addObserver(this, DVR_NOTIFY_DESTROYED);
        m_settingsNotifier->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    }
    connectionStateChanged();
}

dvrEntitySynchronizer_client::~dvrEntitySynchronizer_client()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    detachNotifiers();
    dvrEntitySynchronizer_client::stop();
}

void dvrEntitySynchronizer_client::connectionStateChanged()
{
    bool master = true;
    {
        dvrReadOnlyMutexLocker const lock(m_deviceLock);
        if (m_device != nullptr) {
            boost::optional<int> const state = m_device->getLinkState();
            if (state && *state == connectedState) {
                if (m_requestId.load() == 0 && m_device->hasReceivedCameras()) {
                    dvrSharedObject<dvrResponseHandler> const handler(
                        new dvrResponseHandlerAdapter<dvrEntitySynchronizer_client>(
                            this, &dvrEntitySynchronizer_client::receiveEntityData));
                    dvr::UString const text = dvr::UString::format("observeentity %s", m_remotePrefix.getPathText());
                    m_requestId.store(m_device->processRequest(handler, text, 0, false, false, true));
                }
                master = false;
            } else {
                m_requestId.store(0);
                m_firstResponsePending.store(m_sendAdditions);
            }
        }
    }
    dvrReadOnlyMutexLocker const lock(m_lock);
    if (m_watched != nullptr)
        m_watched->setMaster(master);
}

void dvrEntitySynchronizer_client::receiveEntityData(unsigned char* data, unsigned length, unsigned /*id*/)
{
    bool const first = m_firstResponsePending.exchange(false);
    std::set<dvr::UString> created;
    parseEntityCmd(reinterpret_cast<char const*>(data), length, getRemoteId(), m_localPrefix, m_remotePrefix,
                   first ? &created : nullptr);
    if (!first)
        return;

    // Push the local entities that the remote recorder's first answer did not have.
    std::ostringstream rows;
    {
        dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
        dvrEntityManager* const manager = dvr::getEntityManager();
        if (manager == nullptr)
            return;
        dvrSharedObject<dvrEntity> holder;
        dvrEntityNode const* const node = manager->findChild(m_localPrefix, holder);
        if (node == nullptr)
            return;
        dvrExcludingEntitySerializer serializer(rows, "+", "=", "\n", m_localPrefix, m_remotePrefix, &created);
        node->for_each(serializer);
    }
    sendData(rows.str().c_str(), dvr::UString());
}

void dvrEntitySynchronizer_client::sendData(char const* rows, dvr::UString const& key)
{
    dvrReadOnlyMutexLocker const lock(m_deviceLock);
    if (m_device == nullptr || rows == nullptr || *rows == '\0')
        return;

    // The count announced is that of the rows actually sent: the server applies the transaction when
    // it has received that many, so a row left out must not be counted.
    std::vector<std::string> sent;
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        std::string row = trimmed(line);
        if (!row.empty() && isAscii(row))
            sent.push_back(std::move(row));
    }

    std::string message;
    if (sent.size() >= 2)
        message += "entitytransaction cmdcount=" + std::to_string(sent.size()) + "\r\n";
    for (std::string const& row : sent)
        message += "alterentity " + row + "\r\n";
    m_device->queueMessage(dvr::UString::fromASCII(message), key);
}

boost::optional<dvr::UString> dvrEntitySynchronizer_client::getRemoteId() const
{
    {
        std::lock_guard const lock(m_remoteIdLock);
        if (m_remoteId)
            return m_remoteId;
    }
    int serial = 0;
    {
        dvrReadOnlyMutexLocker const lock(m_deviceLock);
        if (m_device != nullptr)
            serial = m_device->getServerSerial();
    }
    std::lock_guard const lock(m_remoteIdLock);
    if (!m_remoteId && serial != 0)
        m_remoteId = dvr::UString::format("%d", serial);
    return m_remoteId;
}

void dvrEntitySynchronizer_client::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrEntitySynchronizerOutput::receiveNotify(notifier, flag, data);
    if (notifier == nullptr)
        return;
    if (flag == DVR_NOTIFY_DESTROYED && notifier == m_deviceNotifier) {
        dvrMutexLocker const lock(m_deviceLock);
        m_device = nullptr;
    } else if (flag == DVR_NOTIFY_SETTING_CHANGE && notifier == m_settingsNotifier) {
        connectionStateChanged();
    }
}

void dvrEntitySynchronizer_client::stop()
{
    dvrEntitySynchronizerOutput::stop();
    dvrReadOnlyMutexLocker const lock(m_deviceLock);
    unsigned const request = m_requestId.load();
    if (m_device != nullptr && request != 0)
        m_device->deleteRequests(request);
}
