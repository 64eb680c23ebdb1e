// The console commands addressed to the global settings and the side effects of global settings.
#include "app/global_commands.h"

#include "app/application.h"
#include "app/brand_names.h"
#include "app/globals.h"
#include "app/rtsp_urls.h"
#include "core/core.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "devices/type_registry.h"
#include "mail/send_email.h"
#include "objects/setting_set.h"
#include "plates/plate_compare.h"
#include "runtime/login_state.h"
#include "store/file_system.h"
#include "text/message_text.h"
#include "tools/brand.h"
#include "tools/clock.h"
#include "tools/command.h"
#include "users/passwords.h"
#include "users/user.h"
#include "users/user_log_database.h"

#include <wx/intl.h>

#include <vector>

namespace {

using dvr::UString;

// Shared by the registry lookup, the device search and the "adddevice" command. If the spellings
// differed, the search would miss existing microphones and switching on would add another one.
UString const localMicType = "localmic";

// The lookup happens at each call, so the result follows the language set at that moment. A text
// without a translation comes back unchanged.
UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

// The test mail: the text in the current language and, when that differs, the English text after a
// separator, so that a mail in a foreign language also carries the English one.
void sendTestEmail()
{
    // Kept untranslated because it serves twice: as the catalogue key for the translated text and
    // as the English text itself. A translation has to keep both %s in this order, product name
    // first.
    char const* const body = "This is a test email sent by a %s video recorder.\n\nThis email was sent because "
                             "someone operating the video recorder called %s requested an email to be sent.";
    UString const productName = getProductName();
    UString const recorderName = dvr::quote(getRecorderName());
    UString text = UString::format(tr(body), productName, recorderName);
    UString const english = UString::format(UString::fromUTF8(body), productName, recorderName);
    // Compared after filling in the names. In English, or without a translation, both texts are
    // equal and the mail carries the text once.
    if (text != english)
        text += UString::fromUTF8("\n\n\u2042\n\n") + english;
    dvr::EmailMessage const message(dvr::generateDefaultEmailHeader(tr("Test email sent by video recorder"), UString()),
                                    text);
    dvr::sendEmail(message);
}

// Returns a vector of its own with shared handles, so callers can add or delete devices while they
// loop over it. Without a core or a device container it is empty.
std::vector<dvrSharedObject<dvrDevice>> localMicDevices()
{
    std::vector<dvrSharedObject<dvrDevice>> devices;
    if (g_core == nullptr || g_core->getDeviceContainer() == nullptr)
        return devices;
    dvrSharedObject<dvrDeviceContainer::DeviceList const> const list = g_core->getDeviceContainer()->getDevices();
    for (dvrSharedObject<dvrDevice> const& device : *list) {
        if (device && device->getType() == localMicType)
            devices.push_back(device);
    }
    return devices;
}

// Repeating a command changes nothing: a second 1 finds a microphone and adds none, a second 0
// finds none to delete. Switching off deletes every device of the type, however it was added.
void enableLocalMic(int value)
{
    if (g_core == nullptr)
        return;
    if (value != 0) {
        if (localMicDevices().empty())
            g_core->addDevice(dvrCommand("adddevice") << localMicType);
        return;
    }
    for (dvrSharedObject<dvrDevice> const& device : localMicDevices())
        g_core->delDevice(dvrCommand("deldevice") << device->getName());
}

void setLocalMicRate(int value)
{
    for (dvrSharedObject<dvrDevice> const& device : localMicDevices()) {
        dvrSettingSet* const settings = device->getSettingSet();
        // -1 covers both a device without settings and one without this setting. The test for
        // index >= 0 must come first: it guards the null pointer, and -1 cast to unsigned would be
        // a huge index.
        int const index = settings == nullptr ? -1 : settings->getNum("localmic_rate");
        // Written only when the rate differs, so repeating the same rate announces nothing.
        if (index >= 0 && settings->getI(static_cast<unsigned>(index)) != value)
            settings->setI(static_cast<unsigned>(index), value);
    }
}

// The side effect of an integer global setting, run after the value was stored.
void applyIntegerSideEffect(dvrSettingSet* settings, dvrCommand const& command, int value)
{
    if (command.isIdent("anprtransliterate")) {
        g_anprTransliterate = value != 0;
    } else if (command.isIdent("email_sendtest")) {
        if (value != 0)
            sendTestEmail();
    } else if (command.isIdent("useexternaltimelookupdb")) {
        // While the settings file is replayed the recording store is not open yet; nothing is rebuilt.
        if (!g_initializing)
            rebuildTimeLookupTables(value != 0);
    } else if (command.isIdent("maxrecorddays")) {
        // Stored silently, since an announced change would run the branch of
        // "maxrecorddaysenabled", which writes back here. Setting 30 days gives 1, setting 0 days
        // gives 0.
        if (settings != nullptr)
            settings->setIn("maxrecorddaysenabled", value > 0 ? 1 : 0);
    } else if (command.isIdent("maxrecorddaysenabled")) {
        if (settings != nullptr) {
            // Switching on takes the upper limit of the day count, 365 in the global schema, and
            // switching off stores 0. This write is silent too, so the two settings do not trigger
            // each other.
            std::shared_ptr<dvrSetting const> const days = settings->get(UString("maxrecorddays"));
            settings->setIn("maxrecorddays", value != 0 && days ? days->limits.second : 0);
        }
    } else if (command.isIdent("anpr_maxplatedays_apply")) {
        // Announced: the copy comes back here as its own "set" command, which has no side effect.
        if (settings != nullptr)
            settings->setI("anpr_maxplatedays", settings->getI("anpr_maxplatedays_entry"));
    } else if (command.isIdent("anpr_maxplatedaysenabled")) {
        if (settings != nullptr && settings->has("anpr_maxplatedays"))
            settings->setI("anpr_maxplatedays", 0);
    } else if (command.isIdent("localmic_enabled")) {
        if (getDeviceType(localMicType) != nullptr)
            enableLocalMic(value);
    } else if (command.isIdent("localmic_rate")) {
        if (getDeviceType(localMicType) != nullptr)
            setLocalMicRate(value);
    } else if (command.isIdent("sitenumber")) {
        refreshAllCamerasRTSPURLs();
    } else if (command.isIdent("userlogmanualclear")) {
        // The right is checked here, when the command runs, and does not depend on what an editor
        // shows. With nobody logged in the handle is empty and nothing is cleared.
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
        if (user && user->isAdmin())
            dvr::clearUserLogs(dvrTime::now().secs());
    }
}

} // namespace

void handleGlobalCommand(dvrCommand const& command)
{
    // Read once, so that the null checks and the writes below use the same pointer.
    dvrSettingSet* const settings = g_settings;
    // In a "set" command the key stands at position 2 and the value text at position 4.
    UString const& key = command.param[2];
    UString const& valueText = command.param[4];

    if (command.isType("int")) {
        // Text that does not start with a number counts as 0, and "30x" counts as 30.
        int const value = atoi(valueText);
        if (settings != nullptr) {
            // The text is made from the parsed number and not copied from the command, so both
            // forms agree: "007" is stored as 7 and "7".
            settings->setIn(key, value);
            settings->setSn(key, UString() << value);
        }
        // Runs without global settings too, which is why the branches that use the pointer test it
        // themselves.
        applyIntegerSideEffect(settings, command, value);
    } else if (command.isType("string")) {
        if (settings != nullptr) {
            // Values beginning with "}" are in the scrambled form already.
            if (key == "email_password" && !valueText.startsWith("}"))
                settings->setSn(key, encryptPassword(valueText));
            else
                settings->setSn(key, valueText);
        }
    }
    handleGlobalGUICommand(command);
}
