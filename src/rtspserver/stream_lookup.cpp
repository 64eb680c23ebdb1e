// The media-session lookup of the recorder's RTSP server: stream names to live pass-through streams
// of a camera (and, once they exist, rendered views).
#include "rtspserver/live_camera_subsession.h"
#include "rtspserver/rtsp_server_device.h"
#include "rtspserver/stream_names.h"
#include "rtspserver/view_media.h"

#include "cameras/playback_camera.h"
#include "core/core.h"
#include "devices/camera_compressed_recorder.h"
#include "objects/setting_set.h"
#include "tools/brand.h"
#include "playback/view.h"
#include "records/record_source.h"
#include "users/thread_user_setter.h"
#include "users/user.h"

#include <wx/debug.h>

#include <set>

struct LookupContext {
    rtspserver::StreamName name;
    std::vector<dvrSharedObject<dvrCamera>> cameras;
};

namespace {

// The audio tracks (0: the camera's own, 1: what its speaker's microphone recorded) that carry
// media: those of cameras that record their audio, and only the tracks their recordings hold. A
// described track that never gets a packet keeps a player waiting for it.
std::vector<unsigned> audioTracksOf(std::vector<dvrSharedObject<dvrCamera>> const& cameras)
{
    std::set<unsigned> tracks;
    for (dvrSharedObject<dvrCamera> const& camera : cameras) {
        if (camera->getSettingSet()->getI(dvr::US("setupaudio")) == 0)
            continue;
        std::set<dvrCameraID> streams;
        camera->getRecordSource().queryStreams(streams);
        dvrCameraID const recorded(camera->getRecordDeviceID(), camera->getRecordChannel());
        for (unsigned track = 0; track < dvrCamera_viewer::AudioBuffers; ++track)
            if (streams.count(recorded.createIdOfType(dvr::AUDIO, track)) != 0)
                tracks.insert(track);
    }
    return {tracks.begin(), tracks.end()};
}

std::vector<dvrSharedObject<dvrCamera>> resolveCameras(rtspserver::StreamName const& name)
{
    std::vector<dvrSharedObject<dvrCamera>> cameras;
    if (g_core == nullptr)
        return cameras;
    using Form = rtspserver::StreamName::Form;
    if (name.form == Form::CameraNumber) {
        if (dvrSharedObject<dvrCamera> camera = g_core->devices().getCameraByNumber(name.number, name.site))
            cameras.push_back(camera);
    } else if (name.form == Form::CameraList || name.form == Form::CameraName) {
        for (dvr::UString const& cameraName : name.cameraNames)
            if (dvrSharedObject<dvrCamera> camera = g_core->devices().getCamera(cameraName))
                cameras.push_back(camera);
    }
    return cameras;
}

// Whether the request's login may see the camera at all, live or recorded.
bool mayWatch(dvrCamera const& camera)
{
    dvrSharedObject<dvrUser> const& user = authenticatedRTSPUser();
    return user && user->hasRights(camera) && (user->canDo(dvr::US("c_live")) || user->canDo(dvr::US("c_rec")));
}

} // namespace

rtsp::MediaSession* DynamicRTSPServer::lookupServerMediaSession(std::string const& streamName, bool)
{
    rtsp::RtpSink::maxFrameSize = 500000;
    wxASSERT(streamName.size() > 9);
    LookupContext context{rtspserver::parseStreamName(streamName), {}};
    unsigned const id = context.name.sessionId;
    if (id != 0) {
        rtsp::MediaSession*& recorded = m_sessions[id];
        if (recorded != nullptr)
            return recorded;
    }
    bool const isView = context.name.form == rtspserver::StreamName::Form::View;
    dvrSharedObject<dvrView> const published = isView ? m_device.view(context.name.viewName) : dvrSharedObject<dvrView>();
    context.cameras = resolveCameras(context.name);
    // With logins on, cameras the login may not watch are no part of the stream; a stream left
    // without any is refused here, before anything is built for it.
    if (authDatabase() != nullptr)
        std::erase_if(context.cameras, [](dvrSharedObject<dvrCamera> const& camera) { return !mayWatch(*camera); });
    if (context.cameras.empty() && !published)
        return nullptr;
    if (!published && rtspserver::wantsLive(context.name))
        return liveBranch(context);
    return renderedBranch(context, published);
}

rtsp::MediaSession* DynamicRTSPServer::renderedBranch(LookupContext const& context, dvrSharedObject<dvrView> const& published)
{
    dvrSettingSet const* const settings = m_env.settings();
    int const fps = settings != nullptr ? settings->getI(dvr::US("fps")) : 25;
    int const quality = settings != nullptr ? settings->getI(dvr::US("quality")) : 50;
    dvr::UString const colour = settings != nullptr ? settings->getS(dvr::US("timestampcolor")) : dvr::US("disabled");
    rtspserver::RenderOptions options = rtspserver::renderOptions(context.name, fps, quality, colour, dvrTime::now());
    dvrImage const ownPicture = context.cameras.size() == 1 ? context.cameras.front()->getImage() : dvrImage();
    rtspserver::boundSize(options, ownPicture.isOk() ? static_cast<int>(ownPicture.getWidth()) : 0,
                          ownPicture.isOk() ? static_cast<int>(ownPicture.getHeight()) : 0);
    rtspserver::fixSize(options, ownPicture.isOk() ? static_cast<int>(ownPicture.getWidth()) : 0,
                        ownPicture.isOk() ? static_cast<int>(ownPicture.getHeight()) : 0);
    unsigned const id = context.name.sessionId;
    bool const ownView = !published;
    // A session's own view starts threads of its playback cameras: only streamed sessions get one,
    // from a bounded number. The DESCRIBE's session only describes the stream and has no view.
    if (ownView && id != 0 && !roomForOwnView())
        return nullptr;
    std::string const product = getProductName().getUTF8();
    rtsp::MediaSession* const session = rtsp::MediaSession::createNew(m_env, context.name.ownName, product, product);
    session->deleteWhenUnreferenced(true);
    dvrSharedObject<dvrUser> const user = authenticatedRTSPUser();
    dvrSharedObject<dvrView> view = published;
    if (ownView) {
        std::vector<unsigned> const audioTracks = audioTracksOf(context.cameras);
        if (id != 0) {
            // The stream's playback cameras are made under its own user; the server thread's login is
            // back as it was after the lookup.
            dvrThreadUserSetter const asUser(user);
            view = dvrSharedObject<dvrView>(new dvrView);
            for (dvrSharedObject<dvrCamera> const& camera : context.cameras) {
                dvrSharedObject<dvrCamera_viewer> const playback(new dvrCamera_viewer(
                    camera->getRecordSource(), dvrCameraID(camera->getDeviceID(), camera->getChannel()),
                    dvrCameraID(camera->getRecordDeviceID(), camera->getRecordChannel())));
                view->addCamera(playback);
            }
            m_ownViews[id] = currentLoginKey();
        }
        for (unsigned const track : audioTracks)
            session->addSubsession(new AudioViewMediaSubsession(m_env, user, view, options.start, true, track));
    }
    auto* const video = new VideoViewMediaSubsession(m_env, user, view, options.fps,
                                                     math::Size_template<int>(options.width, options.height),
                                                     options.quality, options.showTime, options.timeColor, options.start,
                                                     ownView);
    video->setStreamId(options.streamId.getUTF8());
    video->setCamera(options.camera);
    session->addSubsession(video);
    if (id != 0) {
        m_videoSubsessions[id] = video;
        m_sessions[id] = session;
        ClientSessionRTSP::SessionIdNotify notice(id);
        notify(DVR_NOTIFY_ITEM_ADDED, &notice);
    }
    return session;
}

rtsp::MediaSession* DynamicRTSPServer::liveBranch(LookupContext const& context)
{
    if (context.cameras.size() != 1)
        return nullptr;
    dvrSharedObject<dvrCamera> const& camera = context.cameras.front();
    auto* const recorder = dynamic_cast<dvrCamera_compressed_recorder*>(camera.operator->());
    if (recorder == nullptr)
        return nullptr;
    // With logins on, the user needs the camera's right and "c_live".
    if (authDatabase() != nullptr) {
        dvrSharedObject<dvrUser> const& user = authenticatedRTSPUser();
        if (!user || !user->canDo(dvr::US("c_live")) || !user->hasRights(*camera))
            return nullptr;
    }
    dvrDynamicBuffer<unsigned char> scratch;
    std::optional<dvrCompressedFrame> const keyframe = recorder->getLastBuffer(0, scratch);
    if (!keyframe || (keyframe->codec != dvrCodec::MPEG4 && keyframe->codec != dvrCodec::H264))
        return nullptr;
    dvrSettingSet const* const settings = m_env.settings();
    bool const deviceOnly = settings != nullptr && settings->getI(dvr::US("onlyiframes")) != 0;
    bool const onlyIframes = rtspserver::onlyKeyframes(context.name, deviceOnly);
    std::string const product = getProductName().getUTF8();
    rtsp::MediaSession* const session =
        rtsp::MediaSession::createNew(m_env, context.name.ownName, camera->getName().getUTF8(), product);
    session->deleteWhenUnreferenced(true);
    session->addSubsession(new LiveCameraMediaSubsession(m_env, camera, keyframe->codec, onlyIframes));
    if (context.name.sessionId != 0)
        m_sessions[context.name.sessionId] = session;
    return session;
}
