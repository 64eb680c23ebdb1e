// The settings observer of the protocol: a snapshot of a setting set, then its changes run by run.
#include "server/settings_observer.h"

#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/counter.h"
#include "devices/device_services.h"
#include "devices/internal_button.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/shared_object.h"
#include "server/server_lists.h"
#include "server/server_thread.h"
#include "users/global_state.h"

#include <cerrno>
#include <climits>
#include <optional>
#include <cstdlib>

namespace {

dvr::ServerRequestAdder const observeSettingsAdder("observesettings",
                                                   [](dvrServerThread* connection, std::string const& text) {
                                                       return new dvrServerRequest_observesettings(connection, text);
                                                   });

// A camera number: a whole decimal number with nothing behind it.
std::optional<long> cameraNumber(std::string const& word)
{
    if (word.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long const value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

// The objects whose settings a client may follow by id: analytics objects, buttons and counters.
bool isObservableObject(dvrObject* object)
{
    return dynamic_cast<analytics::BaseObject*>(object) != nullptr ||
           dynamic_cast<dvrInternalButton*>(object) != nullptr || dynamic_cast<dvrCounter*>(object) != nullptr;
}

dvrSharedObject<dvrObject> findObject(dvr::UString const& id)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && object->nameMatches(id))
            return object;
    return {};
}

} // namespace

dvrServerRequest_observesettings::dvrServerRequest_observesettings(dvrServerThread* connection,
                                                                   std::string const& text)
    : dvrServerRequest(connection, text)
{
    sendsEmptyReplies = true;
    std::string const target = getParam(1);
    if (target == "global") {
        if (dvrSettingSet* const globals = dvr::globalState().globalSettings())
            observe(*globals, false);
        return;
    }
    // The handle keeps the camera or object alive until the request is registered with its settings;
    // the request holds none, so the target's destruction ends the observation.
    dvrSharedObject<dvrObject> object;
    std::optional<long> const number = target == "camera" ? cameraNumber(getParam(2)) : std::nullopt;
    if (number) {
        if (*number >= 0 && *number <= INT_MAX && connection != nullptr)
            object = connection->getLocalCam(static_cast<unsigned>(*number));
    } else {
        object = findObject(dvr::UString::fromUTF8(target));
        if (object && !isObservableObject(object.operator->()))
            object = {};
    }
    if (object && object->getSettingSet() != nullptr)
        observe(*object->getSettingSet(), true);
}

dvrServerRequest_observesettings::~dvrServerRequest_observesettings()
{
    detachNotifiers();
}

void dvrServerRequest_observesettings::observe(dvrSettingSet& settings, bool untilDestroyed)
{
    // Registered first, so that a change made while the snapshot is read is not lost: it lands in
    // the pending changes, which win over the snapshot in the first run.
    if (untilDestroyed)
        settings.addObserver(this, DVR_NOTIFY_DESTROYED);
    settings.addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    unsigned const count = settings.getCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<dvrSetting const> const setting = settings.get(i);
        if (!setting || dvr::isSecretSetting(settings, setting->name()))
            continue;
        ChangedItem& item = m_snapshot[setting->name().getUTF8()];
        if (setting->value_type == DVR_VALUE_INT)
            item = {"int", std::to_string(setting->getI())};
        else if (setting->value_type == DVR_VALUE_STRING)
            item = {"string", setting->getS().getUTF8()};
    }
}

void dvrServerRequest_observesettings::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    auto const* const settings = dynamic_cast<dvrSettingSet const*>(notifier);
    if (change == nullptr || settings == nullptr || dvr::isSecretSetting(*settings, change->getName()))
        return;
    int const changes = change->getChanges();
    if ((changes & (dvrChangedSetting::SVALUE | dvrChangedSetting::IVALUE)) == 0)
        return;
    ChangedItem item;
    if ((changes & dvrChangedSetting::IVALUE) != 0)
        item = {"int", std::to_string(change->getI())};
    else
        item = {"string", change->getS().getUTF8()};
    std::lock_guard lock(m_lock);
    m_pending[change->getName().getUTF8()] = std::move(item);
}

void dvrServerRequest_observesettings::process()
{
    resetReply();
    {
        std::lock_guard lock(m_lock);
        std::swap(m_pending, m_sending);
    }
    if (!m_snapshot.empty()) {
        // insert keeps the changed record of a name present in both.
        m_sending.insert(m_snapshot.begin(), m_snapshot.end());
        m_snapshot.clear();
    }
    for (auto const& [name, item] : m_sending) {
        appendReply(std::string_view(name.c_str(), name.size() + 1));
        appendReply(std::string_view(item.type.c_str(), item.type.size() + 1));
        appendReply(std::string_view(item.value.c_str(), item.value.size() + 1));
    }
    m_sending.clear();
}
