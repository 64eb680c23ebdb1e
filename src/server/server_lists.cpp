// The camera and object lists of the protocol: the connection's camera listing and the numbering it
// fixes, the object listing, and the "listcameras" and "listobjects" request kinds.
#include "server/server_lists.h"

#include "cameras/playback_camera.h"
#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device_services.h"
#include "image/image.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "server/camera_server.h"
#include "server/connection_view.h"
#include "server/server_thread.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "users/directory.h"
#include "users/user.h"

#include <wx/arrstr.h>

#include <mutex>

namespace {

// The object type of the buttons that mirror another recorder's buttons: never offered again.
constexpr char clientButtonType[] = "internalbutton_client";

// An empty holder and an object of another class both give null, so callers need one check. The
// pointer is borrowed: it stays good only while some shared object, here the caller's list of
// cameras, holds the camera.
dvrCamera* asCamera(dvrSharedObject<dvrObject> const& object)
{
    return object ? dynamic_cast<dvrCamera*>(object.operator->()) : nullptr;
}

// A camera this recorder receives from another recorder ("client" 1) is never listed; others only to
// a user with the rights for them.
bool isListed(dvrCamera const& camera, dvrUser const& user)
{
    return camera.getSettingSet()->getI(dvr::US("client")) == 0 && user.hasRights(camera);
}

// An analytics object mirrored from another recorder.
bool isMirroredAnalytics(dvrObject const& object)
{
    auto const* const analytics = dynamic_cast<analytics::BaseObject const*>(&object);
    return analytics != nullptr && analytics->isMirrored();
}

} // namespace

// ---- the pair ----

dvrServerCameraPair::dvrServerCameraPair(dvrCamera* camera) : m_camera(camera)
{
    // A pair made with null registers nowhere and behaves like one whose camera has gone: empty
    // name, no recorded id, no new live wrapper.
    if (camera != nullptr)
        camera->addObserver(this, DVR_NOTIFY_DESTROYED);
}

dvrServerCameraPair::~dvrServerCameraPair()
{
    // Detaching belongs in this destructor: once its body ends, m_lock is destroyed and a notice
    // would no longer reach this class's receiveNotify.
    detachNotifiers();
}

dvr::UString dvrServerCameraPair::cameraName() const
{
    // The lock is held through getName, so a destroying thread waits in receiveNotify until the
    // name has been read.
    std::shared_lock lock(m_lock);
    return m_camera != nullptr ? m_camera->getName() : dvr::UString();
}

dvrSharedObject<dvrCamera_server> dvrServerCameraPair::liveWrapper()
{
    // Lock order is m_wrapperLock, then m_lock. receiveNotify takes m_lock alone, so keep it from
    // ever needing the wrapper lock. Holding the wrapper lock throughout also makes two
    // simultaneous first callers share one wrapper.
    std::lock_guard wrapperLock(m_wrapperLock);
    if (!m_live) {
        std::shared_lock lock(m_lock);
        if (m_camera == nullptr)
            return {};
        // The shared lock is still held here, so the field cannot be cleared between the null
        // check and the wrapper's construction around the raw pointer.
        m_live.attach(new dvrCamera_server(m_camera));
    }
    return m_live;
}

dvrSharedObject<dvrCamera_server> dvrServerCameraPair::recordingWrapper(dvrCamera* playback)
{
    std::lock_guard wrapperLock(m_wrapperLock);
    // Only the first non-null playback counts; later calls get the same wrapper whatever they
    // pass. A null playback before that returns an empty result and leaves the wrapper to be made
    // by a later call.
    if (!m_recording && playback != nullptr)
        m_recording.attach(new dvrCamera_server(playback));
    return m_recording;
}

std::optional<dvrCameraID> dvrServerCameraPair::recordedId() const
{
    std::shared_lock lock(m_lock);
    if (m_camera == nullptr)
        return std::nullopt;
    // Both numbers are copied out under the lock, so the result stays usable after the camera has
    // gone.
    return dvrCameraID(m_camera->getRecordDeviceID(), m_camera->getRecordChannel());
}

void dvrServerCameraPair::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED)
        return;
    // The exclusive lock waits for every reader still using the pointer. Only addresses are
    // compared and no camera method is called, because the camera is already being destroyed.
    std::unique_lock lock(m_lock);
    if (m_camera != nullptr && notifier == static_cast<dvrNotifier*>(m_camera))
        m_camera = nullptr;
}

// ---- settings text ----

bool dvr::isSecretSetting(dvrSettingSet const& settings, UString const& name)
{
    return (settings.getFlags(name) & (DVR_SETTING_PASSWORD | DVR_SETTING_SECRET)) != 0 ||
           name == US("password");
}

std::string dvr::peerSettingsText(dvrSettingSet const& settings, boost::optional<UString> const& id)
{
    std::string lines;
    for (dvrCommand const& record : settings.collectSettings()) {
        // The name is the third parameter, so the count must be tested first; the order of the two
        // conditions keeps param[2] within the record.
        if (record.params < 3 || isSecretSetting(settings, record.param[2]))
            continue;
        lines += record.command.getUTF8();
        for (std::uint32_t p = 0; p < record.params; ++p) {
            lines += ' ';
            // Parameter 1 is the id. With id "tmpID", a "set" record of K, 7, N, int, 25 becomes
            // "set K tmpID N int 25". Newlines are stripped because one inside a value would end
            // the line early and the rest would read as a line of its own.
            lines += (p == 1 && id) ? id->getUTF8() : stripNewlines(record.param[p]).getUTF8();
        }
        lines += '\n';
    }
    return lines;
}

// ---- the connection's listings ----

std::size_t dvrConnectionView::getCameraList(std::string& out, bool withRecordIds, dvrAbortChecker* checker,
                                             dvr::LoginState const& login)
{
    // Without a logged-in user the camera vector stays empty, so *user is never reached below; the
    // text is then "0" and a line end, and an empty list replaces the previous numbering.
    dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(login);
    std::vector<dvrSharedObject<dvrObject>> const cameras =
        user ? dvr::directory().cameras() : std::vector<dvrSharedObject<dvrObject>>();

    // The count opens the text, so it takes its own pass, over the same vector and with the same
    // filter as the pass that writes the entries.
    std::size_t count = 0;
    for (dvrSharedObject<dvrObject> const& object : cameras) {
        dvrCamera const* const camera = asCamera(object);
        if (camera != nullptr && isListed(*camera, *user))
            ++count;
    }
    std::string text = std::to_string(count) + "\r\n";

    dvrSharedObject<CameraList> const listed(new CameraList);
    for (dvrSharedObject<dvrObject> const& object : cameras) {
        if (checker != nullptr && checker->checkForAbort())
            break;
        dvrCamera* const camera = asCamera(object);
        if (camera == nullptr || !isListed(*camera, *user))
            continue;
        // FIXME: watching the listed cameras' settings for the settings-changed mark comes with the
        // requests that read that mark.
        listed->push_back(dvrSharedObject<dvrServerCameraPair>(new dvrServerCameraPair(camera)));

        dvrImage const image = camera->getImage();
        // The number is the position in the new list, not in the directory: with cameras A, B and
        // C and B not listed, C gets 1, and getServerCam(1) finds C.
        std::string header = std::to_string(listed->size() - 1) + " ";
        if (image.isOk())
            header += std::to_string(image.getWidth()) + " " + std::to_string(image.getHeight()) + " " +
                      std::to_string(static_cast<int>(image.getPixelFormat())) + " ";
        else
            header += "0 0 12 ";
        header += camera->getName().getUTF8() + " ";
        if (withRecordIds)
            header += std::to_string(camera->getDeviceID()) + " " + std::to_string(camera->getChannel()) + " ";
        std::string const block = dvr::peerSettingsText(*camera->getSettingSet(), dvr::US("tmpID"));
        // The announced length includes the line end after the block: 120 bytes of settings are
        // announced as 122.
        text += header + std::to_string(block.size() + 2) + "\r\n" + block + "\r\n";
    }
    {
        // The list is filled before it is published, so another thread sees the old numbering or
        // the new one, never a partly built list.
        std::lock_guard lock(cameraListLock);
        cameraList = dvrSharedObject<CameraList const>(listed);
    }
    out = std::move(text);
    return out.size();
}

std::size_t dvrServerThread::getObjectList(std::string& out, std::string const& query)
{
    // Any other query returns 0 and leaves out untouched. "t=" alone passes and selects objects
    // whose type is empty.
    if (query.size() < 2 || query.compare(0, 2, "t=") != 0)
        return 0;
    dvr::UString const filter = dvr::UString::fromUTF8(query.substr(2));
    bool const all = filter == dvr::US("all");
    std::string text;
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        if (!object)
            continue;
        dvr::UString const type = object->getType();
        // The last two exclusions hold for "all" and also when the type is asked for by name.
        if ((!all && type != filter) || type == dvr::US(clientButtonType) || isMirroredAnalytics(*object))
            continue;
        text += type.getUTF8() + " " + object->getName().getUTF8() + "\r\n";
        text += dvr::peerSettingsText(*object->getSettingSet());
        // An object's entry carries no length; this empty line marks its end.
        text += "\r\n";
    }
    out = std::move(text);
    return out.size();
}

dvrSharedObject<dvrCamera_server> dvrConnectionView::getServerCam(unsigned index, bool recording)
{
    // This reference keeps the list, and so the pair used below, alive even if a new listing
    // replaces it meanwhile.
    dvrSharedObject<CameraList const> const listed = listedCameras();
    if (!listed || index >= listed->size())
        return {};
    dvrServerCameraPair& pair = *(*listed)[index];
    if (!recording)
        return pair.liveWrapper();
    std::optional<dvrCameraID> const id = pair.recordedId();
    if (!id)
        return {};
    // The view is made first, so that it drives the playback camera the wrapper shows.
    getView();
    dvrSharedObject<dvrCamera_viewer> const playback = requireViewer(id->device, id->channel);
    return pair.recordingWrapper(playback.operator->());
}

dvrSharedObject<dvrCamera> dvrConnectionView::getLocalCam(unsigned index)
{
    dvrSharedObject<CameraList const> const listed = listedCameras();
    if (!listed || index >= listed->size())
        return {};
    // Going through the name yields a counted reference from the directory instead of the pair's
    // unowned pointer. A camera that has gone gives an empty name, for which cameraNamed returns
    // nothing.
    return dvr::cameraNamed((*listed)[index]->cameraName());
}

dvrSharedObject<dvrCamera> dvr::cameraNamed(UString const& name)
{
    if (name.empty())
        return {};
    // The first match ends the search, so with two matching names the directory's order decides.
    for (dvrSharedObject<dvrObject> const& object : directory().cameras())
        if (object && object->nameMatches(name))
            return object.dynamicCast<dvrCamera>();
    return {};
}

// ---- the request kinds ----

namespace {

// "listcameras" with an optional word "includerecordids": the camera list text.
class dvrServerRequest_listcameras : public dvrServerRequest {
public:
    dvrServerRequest_listcameras(dvrServerThread* connection, std::string const& text)
        : dvrServerRequest(connection, text)
    {
        wxArrayString params;
        dvrServerThread::splitToParams(wxString::FromUTF8(text), params);
        // Word 0 is the request name, so the option is word 1, and only this exact spelling turns
        // the ids on.
        m_withRecordIds = params[1] == "includerecordids";
    }

    void process() override
    {
        std::string list;
        // The request passes itself as the abort checker, so setAbort from another thread ends the
        // listing before the next camera.
        if (connection() != nullptr)
            connection()->getCameraList(list, m_withRecordIds, this);
        // setResponse copies the bytes, so the local string may go. Without a connection the reply
        // is empty but still marked as present.
        setResponse(list);
        hasResponse = true;
    }

private:
    bool m_withRecordIds = false;
};

// "listobjects t=TYPE" or "listobjects t=all": the object list text; empty for any other word.
class dvrServerRequest_listobjects : public dvrServerRequest {
public:
    dvrServerRequest_listobjects(dvrServerThread* connection, std::string const& text)
        : dvrServerRequest(connection, text)
    {
        wxArrayString params;
        dvrServerThread::splitToParams(wxString::FromUTF8(text), params);
        // The word is kept whole, with its "t=", because getObjectList checks and removes that
        // prefix.
        m_query = params[1].ToStdString(wxConvUTF8);
    }

    void process() override
    {
        std::string list;
        if (connection() != nullptr)
            connection()->getObjectList(list, m_query);
        setResponse(list);
        hasResponse = true;
    }

private:
    std::string m_query;
};

// Constructing this object during static initialisation enters the name in the request table,
// where dvrServerRequest::create looks up a text's first word. The table keeps the first entry for
// a name, so a second adder with the same name would have no effect.
dvr::ServerRequestAdder const addListCameras("listcameras", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_listcameras(connection, text);
});
dvr::ServerRequestAdder const addListObjects("listobjects", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_listobjects(connection, text);
});

} // namespace
