// The request table of a recorder link as the SQL layer sees it: remote SQL connections (the remote
// recorder's recording index, its point-of-sale databases) send their statements through it.
#include "database/remote_sql_link.h"
#include "link/device_client.h"
#include "network/network.h"
#include "objects/setting_set.h"

namespace {

class ClientSqlLink final : public dvrRemoteSqlLink {
public:
    explicit ClientSqlLink(dvrDevice_client& device) : m_device(device) {}

    // The device raises the destruction notice at the start of its destructor, while this link still
    // exists, so a connection forgets the link before it goes.
    dvrNotifier& getDeviceNotifier() override { return m_device; }
    // Every change of the link's state writes "connectionstatus", a setting change of the device.
    dvrNotifier& getSettingsNotifier() override { return *m_device.getSettingSet(); }

    std::optional<int> getConnectionState() const override
    {
        dvrSharedObject<dvrConnection> const link = m_device.getConnection();
        if (!link->getClient())
            return std::nullopt;
        return static_cast<int>(link->getState());
    }

    unsigned processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                            int interval, bool dropAfterFirstResponse, bool resendAfterLogin, bool sendNow) override
    {
        return m_device.processRequest(handler, text, interval, dropAfterFirstResponse, resendAfterLogin, sendNow);
    }
    void sendRequest(unsigned id) override { m_device.sendRequest(id); }
    bool deleteRequests(unsigned id) override { return m_device.deleteRequests(id); }
    bool isRequestActive(unsigned id) const override { return m_device.isRequestActive(id); }

private:
    dvrDevice_client& m_device;
};

} // namespace

// The request table as remote SQL connections use it; it lives as long as the device.
dvrRemoteSqlLink& dvrDevice_client::getSqlLink()
{
    std::call_once(m_sqlLinkMade, [this] { m_sqlLink = std::make_unique<ClientSqlLink>(*this); });
    return *m_sqlLink;
}
