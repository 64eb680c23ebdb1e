// The reverse link: log in to a remote recorder, then hand the connection to a private server so
// that the remote recorder becomes a client of this one.
#include "server/device_reverse_client.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "link/client_thread.h"
#include "network/network.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "server/device_server.h"
#include "users/global_state.h"

#include <wx/intl.h>
#include <wx/log.h>

using dvr::US;

namespace {

// Logs in to a remote recorder as an ordinary client and then turns the link round. After the
// login it announces the switch with a "switchroles" line, takes the network from the client
// thread and attaches it to the private m_server, which serves the remote recorder from then on.
// Two pairs of credentials are involved: username and password log in there, while reverseusername
// and reversepassword are what the other side uses to log back in here.
dvr::UString translatedReverse(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

dvrDevice* createReverseClient(char const*, void*)
{
    return new dvrDevice_reverse_client(dvr::deviceServices().core());
}

dvr::DeviceAdder const s_reverseClientAdder(
    PeripheralFactory<dvrDevice>(0, "reverse_client", "Reverse remote connection", &createReverseClient, nullptr,
                                 nullptr, dvr::Cameraness::NotCamera, dvr::DeviceCategory::Remote));

// This recorder's name from the global settings; empty without them.
dvr::UString thisRecorderName()
{
    if (dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>()) {
        if (dvrSettingSet* const settings = state->globalSettings())
            return settings->getS(US("recordername"));
    }
    return dvr::UString();
}

} // namespace

dvrDevice_reverse_client::dvrDevice_reverse_client(dvrCore* core)
    : dvrObject(core), dvrDevice_client(core, Mode::Ordinary), m_server(std::make_unique<dvrDevice_server>(core))
{
    dvrSettingSet& settings = *getSettingSet();
    settings.addAfter(US("temppassword"), US("reverseusername"), translatedReverse("Username for reverse connection"),
                      translatedReverse("The username that is used to log back to this computer from the target host."),
                      {DVR_TEXT, DVR_VALUE_STRING});
    // Placed relative to reverseusername, so that setting has to be added first.
    settings.addAfter(US("reverseusername"), US("reversepassword"),
                      translatedReverse("Password for reverse connection"),
                      translatedReverse("The password that is used to log back to this computer from the target host."),
                      {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_SECRET);
    // One is enough: each login hands over a single link.
    m_server->getSettingSet()->setIn(US("maxconns"), 1);
}

dvrDevice_reverse_client::~dvrDevice_reverse_client()
{
    // Runs while m_server still exists, because refresh and onLoginSuccessful use it without a
    // null check.
    deinit();
    // Ends the served connection while the link still exists.
    m_server.reset();
}

dvr::UString dvrDevice_reverse_client::getType() const
{
    // The same key under which s_reverseClientAdder registers the type; the two have to stay
    // equal.
    return US("reverse_client");
}

// Writes the settings as " name=value" pairs, names and text values passed through getURL. Some
// values are replaced on the way: with reverseusername "viewer" and autoconnect 1, the line
// carries "username=viewer" and "autoconnect=0".
std::string dvrDevice_reverse_client::switchRolesLine(dvrSettingSet const& settings, dvr::UString const& recorderName,
                                                      bool withPassword)
{
    std::string line = "switchroles";
    for (unsigned index = 0; index < settings.getCount(); ++index) {
        std::shared_ptr<dvrSetting const> const setting = settings.get(index);
        // Settings marked as not saved stay out of the line, as do types other than text and
        // integer below.
        if (!setting || (setting->flags & DVR_SETTING_NOSAVE) != 0)
            continue;
        bool const text = setting->value_type == DVR_VALUE_STRING;
        if (!text && setting->value_type != DVR_VALUE_INT)
            continue;
        dvr::UString const& name = setting->name();
        // The reverse credentials don't go out under their own names: their values travel as
        // username and password.
        if (name == US("ID") || name == US("reverseusername") || name == US("reversepassword") || name == US("host"))
            continue;
        // Leaves the whole pair out, rather than sending an empty password.
        if (name == US("password") && !withPassword)
            continue;
        std::string value;
        if (!text)
            value = std::to_string(name == US("autoconnect") ? 0 : setting->getI());
        else if (name == US("username"))
            value = settings.getS(US("reverseusername")).getURL();
        else if (name == US("password"))
            value = settings.getS(US("reversepassword")).getURL();
        else if (name == US("name"))
            value = recorderName.getURL();
        else
            value = setting->getS().getURL();
        line += " " + name.getURL() + "=" + value;
    }
    return line;
}

void dvrDevice_reverse_client::onLoginSuccessful()
{
    dvrSharedObject<dvrConnection> const link = getConnection();
    if (link) {
        // Decides whether the line may carry the reverse password; an unencrypted link still
        // switches roles, only without it.
        bool const encrypted = link->isEncrypted();
        if (!encrypted)
            wxLogWarning("[CLIENT] The connection to %s is not encrypted: the role switch carries no password.",
                         getName().getWX());
        // Has to precede takeNetwork: the line goes out over the client's connection, which the
        // client thread gives up next.
        sendMessage(dvr::UString::fromUTF8(switchRolesLine(*getSettingSet(), thisRecorderName(), encrypted)));
        // From here the client thread neither reads nor writes the connection: it is the server's.
        if (std::shared_ptr<dvrClientThread> const thread = link->getThread())
            thread->takeNetwork();
        // Attached only after the client thread has let go, so that the two sides never read the
        // same socket together.
        if (dvrSharedObject<dvrNetwork> network = link->getClient())
            m_server->attachClient(network);
    }
    // The link closes at the next refresh; the connection lives on in the server.
    requestClose();
}

void dvrDevice_reverse_client::refresh()
{
    dvrDevice_client::refresh();
    // m_server is owned by this object alone, so its ended connections are swept along with the
    // device's own refresh.
    m_server->removeEndedConnections(false);
}
