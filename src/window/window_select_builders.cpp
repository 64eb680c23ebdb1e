// The builders of WindowSelect that fill a select from the live system: users, serial ports, message
// sources, cameras, gates, devices, button and counter sources, analytics objects, buttons, counters
// and digital inputs.
#include "window/window_select.h"

#include "database/db_row.h"
#include "database/db_sql.h"
#include "database/parallel_query.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/digital_io.h"
#include "link/counter_client.h"
#include "link/device_client.h"
#include "link/internal_button_client.h"
#include "objects/object.h"
#include "objects/setting_set.h"
#include "records/record_source.h"
#include "rules/message_source.h"
#include "runtime/shared_object.h"
#include "serial/serial_port.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/user.h"

#include <algorithm>

namespace {

// Builds selects from the live system: each builder allocates a WindowSelect, adds its fixed
// entries and then walks a directory, a filler, a query or the device services for the rest.
// Helpers shared by the builders turn objects and translated labels into choices, replace legacy
// references and filter devices. The two keywords here serve both as the choice id of the local
// source and as the type key of the local objects, so a source select and the button or counter
// select that follows it must agree on them.
dvr::UString const localButtons = dvr::US("internalbutton");
dvr::UString const localCounters = dvr::US("internalcounter");

void addObjectChoice(WindowSelect& select, dvrObject const& object)
{
    // The name becomes the id the browser sends back, so renaming the label of an object does not
    // break a stored selection.
    select.addChoice(object.getName(), object.getLabel(), false, false);
}

void addTranslatedChoice(WindowSelect& select, dvr::UString const& id, char const* label)
{
    // Only the label goes through translation, at the time the select is built; the id must stay
    // the same in every language because handlers compare it.
    select.addChoice(id, WindowElement::usa_(dvr::UString::fromUTF8(label)), false, false);
}

// A stored reference that is no UUID may be a legacy name: replaced by the name of the object found
// under it; left as it is otherwise.
template <typename Find> void normaliseReference(dvr::UString* reference, Find const& find)
{
    if (reference == nullptr || dvrObject::isValidUUID(*reference))
        return;
    // An empty result leaves the text alone, so a reference to a vanished object survives as it
    // was stored. When the object is found, the caller's string itself is overwritten.
    if (auto const found = find(*reference))
        *reference = found->getName();
}

// The setting as text; empty when the object has no such setting.
dvr::UString settingText(dvrObject const& object, char const* name)
{
    return object.getSettingSet()->getS(dvr::UString::fromUTF8(name));
}

dvrSharedObject<dvrObject> cameraNamed(dvr::UString const& name)
{
    // An empty name stands for no camera and is answered before any camera is asked whether it
    // matches.
    if (name.empty())
        return {};
    // The first match in directory order wins.
    for (dvrSharedObject<dvrObject> const& camera : dvr::directory().cameras())
        if (camera->nameMatches(name))
            return camera;
    return {};
}

bool devicePassesKinds(dvrDevice& device, int kinds)
{
    if (kinds == 0)
        return true;
    // Compared as a whole number, not as a flag: 1 asks for capture boards, but 3 fails this test
    // and goes on to the digital input test below.
    if (kinds == 1)
        return dynamic_cast<dvr::AnalogVideoCapturingDevice*>(&device) != nullptr;
    // The mask 6 joins the flags 2 and 4. With kinds 6 a device passes when it has inputs or
    // outputs, not necessarily both. This branch always returns, so with kinds 10 (2 + 8) the TV
    // outputs are not looked at.
    if ((kinds & 6) != 0) {
        auto const* const io = dynamic_cast<dvr::DigitalIO const*>(&device);
        return io != nullptr &&
               (((kinds & 2) != 0 && io->numDIOInputs() != 0) || ((kinds & 4) != 0 && io->numDIOOutputs() != 0));
    }
    // Reached only without flags 2 and 4; kinds 9, for example, lists the devices with TV outputs
    // and ignores its lowest bit.
    if ((kinds & 8) != 0)
        return device.getTVCount() != 0;
    return false;
}

// The two fixed entries of a source selector, then every link to another recorder.
WindowSelect* sourceSelector(WindowElement* parent, dvr::UString const& id, dvr::UString const& localKeyword)
{
    auto* const select = new WindowSelect(parent, id);
    // The empty id comes first so that the prompt leads the list and an empty stored source
    // corresponds to it.
    addTranslatedChoice(*select, {}, "Select source");
    addTranslatedChoice(*select, localKeyword, "Local");
    // The cast picks out the links to other recorders; this recorder's other devices are covered
    // by the single local entry.
    for (dvrSharedObject<dvrObject> const& device : dvr::directory().devices())
        if (dynamic_cast<dvrDevice_client const*>(&*device) != nullptr)
            addObjectChoice(*select, *device);
    return select;
}

// This recorder's objects of the type key for the local keyword, else the mirrors (Client) whose
// link is named source.
template <typename Client>
void addSourceObjects(WindowSelect& select, dvr::UString const& source, dvr::UString const& localKeyword)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        // Both tests must hold for a local object. With the local keyword as source, an object of
        // another type falls through to the mirror test, where its link's name is compared with
        // the keyword.
        if (source == localKeyword && object->getType() == localKeyword) {
            addObjectChoice(select, *object);
        } else if (auto* const client = dynamic_cast<Client*>(&*object)) {
            // A mirror may have no link at the moment; it is then left out.
            dvrDevice_client* const link = client->getDevice();
            if (link != nullptr && link->getName() == source)
                addObjectChoice(select, *object);
        }
    }
}

} // namespace

WindowSelect* WindowSelect::usersSelect(WindowElement* parent, dvr::UString const& id, dvr::UString* reference)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select user");
    for (dvrSharedObject<dvrUser> const& user : dvr::directory().users())
        addObjectChoice(*select, *user);
    // The list does not depend on the reference, so it can be replaced after filling. Without a
    // user manager the lookup gives an empty handle and the text stays.
    normaliseReference(reference, [](dvr::UString const& text) {
        dvrAbstractUserManager const* const users = dvr::directory().userManager();
        return users != nullptr ? users->getUserById(text) : dvrSharedObject<dvrUser>();
    });
    return select;
}

WindowSelect* WindowSelect::serialPortsSelect(WindowElement* parent, dvr::UString const& id)
{
    auto* const select = new WindowSelect(parent, id);
    dvr::ChoiceList ports;
    dvr::SerialPortFiller::getInstance().fill(ports);
    // The entry for no port leads the list; the filler may give it itself.
    if (ports.empty() || !ports.front().second.empty())
        addTranslatedChoice(*select, {}, "None");
    // The filler's pairs hold the label first and the name second, the reverse of the order
    // addChoice takes.
    for (auto const& [label, name] : ports)
        select->addChoice(name, label, false, false);
    return select;
}

WindowSelect* WindowSelect::messagesourceSelector(WindowElement* parent, dvr::UString const& id, dvr::UString const&)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select message source");
    dvr::ChoiceList sources;
    dvr::MessageSource::OptionFiller().fill(sources);
    // Here too the pair is label then name, and is swapped for addChoice. The labels are passed on
    // as the filler gives them.
    for (auto const& [label, name] : sources)
        select->addChoice(name, label, false, false);
    return select;
}

WindowSelect* WindowSelect::camerasSelect(WindowElement* parent, dvr::UString const& id, bool ptzOnly,
                                          dvr::UString* reference)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select camera");
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
        auto const* const camera = dynamic_cast<dvrCamera const*>(&*object);
        if (camera == nullptr)
            continue;
        // The stored text may be a legacy name, so it is matched through the camera and not
        // compared with getName().
        bool const referenced = reference != nullptr && camera->nameMatches(*reference);
        // The reference overrides both filters: a disabled camera, or one without a dome under
        // ptzOnly, stays listed while it is the stored one, so that opening the window does not
        // lose the setting.
        if (referenced || (camera->enabled() && (!ptzOnly || camera->ptz().ptzEnabled())))
            addObjectChoice(*select, *camera);
        // From here on the remaining cameras are compared with the replaced name, not with the
        // text the caller passed.
        if (referenced)
            *reference = camera->getName();
    }
    return select;
}

WindowSelect* WindowSelect::gatesSelect(WindowElement* parent, dvr::UString const& id, dvr::UString const&,
                                        dvr::UString const& camera, dvr::UString*)
{
    auto* const select = new WindowSelect(parent, id);
    bool anyGate = false;
    // Without an existing camera the query is skipped altogether and the select ends up with the
    // single entry added at the end.
    if (cameraNamed(camera)) {
        // The gates of the local plate database that the calling thread's login may access.
        dvrParallelQuery query({dvrRecordSource()}, dvr::US("SELECT id, name FROM Plate_Permit_Object "
                                                            "WHERE hasRowAccess(Plate_Permit_Object.creator)"));
        query.execute();
        std::vector<dvrDBRow> rows;
        // Gathers the rows of the queried sources into one list; here there is just the local
        // source.
        query.mergeResults(rows);
        for (dvrDBRow const& row : rows) {
            dvr::UString const name = row.get(dvr::US("name"));
            // A gate without a name would get the empty id, which is kept for the entry saying
            // there are no gates.
            if (name.empty())
                continue;
            select->addChoice(name, name, false, false);
            anyGate = true;
        }
        // This does not count as a gate. A camera with two gates gives three choices ending in
        // "Any"; one with no gates gives "Any" followed by the selected "No gates defined.".
        addTranslatedChoice(*select, dvr::US("Any license plate"), "Any");
    }
    if (!anyGate) {
        addTranslatedChoice(*select, {}, "No gates defined.");
        select->setSelected({});
    }
    return select;
}

WindowSelect* WindowSelect::devicesSelect(WindowElement* parent, dvr::UString const& id, int kinds,
                                          dvr::UString* reference)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select device");
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().devices()) {
        auto* const device = dynamic_cast<dvrDevice*>(&*object);
        if (device != nullptr && devicePassesKinds(*device, kinds))
            addObjectChoice(*select, *device);
    }
    // Runs after the loop because the filter looks only at kinds; a referenced device that fails
    // it is renamed in the reference but not added to the list.
    normaliseReference(reference, [](dvr::UString const& text) { return dvr::directory().device(text); });
    return select;
}

WindowSelect* WindowSelect::buttonSourceSelector(WindowElement* parent, dvr::UString const& id, dvr::UString*)
{
    return sourceSelector(parent, id, localButtons);
}

WindowSelect* WindowSelect::counterSourceSelector(WindowElement* parent, dvr::UString const& id,
                                                  dvr::UString const& selected)
{
    WindowSelect* const select = sourceSelector(parent, id, localCounters);
    // An empty selected marks the prompt, whose id is empty as well.
    select->setSelected(selected);
    return select;
}

WindowSelect* WindowSelect::analyticsSelect(WindowElement* parent, dvr::UString const& id,
                                            dvrSharedObject<dvrCamera> const& camera,
                                            std::vector<analytics::Type> const& types)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select");
    if (!camera)
        return select;
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        // The object's type key is turned into the enum before the search; an empty types list
        // therefore leaves only the prompt.
        if (std::find(types.begin(), types.end(), analytics::getType(object->getType())) == types.end())
            continue;
        auto const* const analyticsObject = dynamic_cast<analytics::BaseObject const*>(&*object);
        if (analyticsObject == nullptr)
            continue;
        dvr::UString const watched = settingText(*object, "analytic_camera");
        dvr::UString baseId;
        // The host decides how the camera is compared and which id is used, since a mirrored
        // object refers to things by their names on its own recorder.
        if (object->getDeviceHost() == dvr::US("local")) {
            if (!camera->nameMatches(watched))
                continue;
            baseId = object->getName();
        } else {
            // Mirrored from another recorder: it names the camera by the camera's id there.
            if (camera->getDeviceHost() != object->getDeviceHost() || settingText(*camera, "original") != watched)
                continue;
            baseId = settingText(*object, "original");
        }
        // The serial tells apart objects on different units. An object "a7" run by unit "X1" gets
        // the id "a7@X1". Appending changes baseId, which is made anew in each pass.
        select->addChoice(baseId << '@' << analyticsObject->getDeviceSerial(), object->getLabel(), false, false);
    }
    return select;
}

WindowSelect* WindowSelect::buttonSelector(WindowElement* parent, dvr::UString const& id, dvr::UString const& source,
                                           dvr::UString*)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select button");
    // The template argument decides which mirrors count, so counters of the same link are left out
    // here.
    addSourceObjects<dvrInternalButton_client>(*select, source, localButtons);
    return select;
}

WindowSelect* WindowSelect::counterSelector(WindowElement* parent, dvr::UString const& id, dvr::UString const& source,
                                            dvr::UString const& selected)
{
    auto* const select = new WindowSelect(parent, id);
    addTranslatedChoice(*select, {}, "Select counter");
    addSourceObjects<dvrCounter_client>(*select, source, localCounters);
    // Set after filling, and kept even when the source has no such counter; an empty text marks
    // the prompt.
    select->setSelected(selected);
    return select;
}

WindowSelect* WindowSelect::digitalInputsSelect(WindowElement* parent, dvr::UString const& id,
                                                dvrSharedObject<dvrDevice> const& device)
{
    auto* const select = new WindowSelect(parent, id);
    // The handle is tested before it is dereferenced, and a device that is no DigitalIO gives
    // null, so both cases return an empty select without a prompt.
    auto const* const io = device ? dynamic_cast<dvr::DigitalIO const*>(&*device) : nullptr;
    if (io == nullptr)
        return select;
    // Ids count from 0 and labels from 1: a device with two inputs gives "0" as "Input 1" and "1"
    // as "Input 2". The cast matches the %d of the pattern, which a translation has to keep.
    for (unsigned input = 0; input < io->numDIOInputs(); ++input)
        select->addChoice(dvr::UString() << input,
                          dvr::UString::format(usa_(dvr::US("Input %d")), static_cast<int>(input) + 1), false, false);
    return select;
}
