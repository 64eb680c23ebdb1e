// The remote recorder's camera: its requests on the link, the decoding of its answers and the lines it
// forwards.
#include "link/camera_client.h"

#include "audio/audio_clip.h"
#include "audio/local_audio.h"
#include "devices/camera_thread.h"
#include "devices/device_services.h"
#include "image/motion_buffer.h"
#include "link/client_camera_thread.h"
#include "link/device_client.h"
#include "link/received_settings.h"
#include "link/speaker_client.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "protocol/response_frame.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "tools/parameter_string.h"
#include "tools/string_conversion.h"
#include "tools/time.h"

#include <wx/debug.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace {

using dvr::US;
using dvr::UString;

// Pictures larger than this on either side are taken for garbage, not handed to a decoder.
constexpr unsigned s_maxPictureSide = 16384;

// Sets the calling thread's two flags for its scope and puts the previous values back.
class ReceivingScope {
public:
    // With s_redirect false, handleCommand sends nothing back to the recorder the value came from;
    // with s_receivingSettings true, it leaves settings flagged local untouched. The initialisers
    // read the old values before the body overwrites them, so scopes can nest.
    ReceivingScope()
        : m_redirect(*dvrCamera_client::s_redirect), m_receiving(*dvrCamera_client::s_receivingSettings)
    {
        *dvrCamera_client::s_redirect = false;
        *dvrCamera_client::s_receivingSettings = true;
    }
    ~ReceivingScope()
    {
        *dvrCamera_client::s_redirect = m_redirect;
        *dvrCamera_client::s_receivingSettings = m_receiving;
    }
    // A copy would put the flags back a second time, possibly inside another scope.
    ReceivingScope(ReceivingScope const&) = delete;
    ReceivingScope& operator=(ReceivingScope const&) = delete;

private:
    bool const m_redirect;
    bool const m_receiving;
};

// A whole unsigned decimal number of at most 32 bits; nothing for any other text.
std::optional<std::uint32_t> wholeNumber(std::string_view text)
{
    // 4294967295 has ten digits, so longer text is refused at once, even with leading zeros. The
    // bound also keeps the 64-bit sum below from overflowing.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char const c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // "640" is built up as 6, 64, 640.
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Ten digits can still be too much: 4294967296 is turned away here.
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The integer of a value's leading decimal digits (after an optional sign), 0 without any, clamped to
// the int range.
int leadingInteger(UString const& value)
{
    // "12abc" gives 12, "-5" gives -5 and "abc" gives 0. strtoll stops at the ends of its own
    // range, and the clamp then brings 99999999999 down to 2147483647.
    std::string const text = value.getUTF8();
    long long const read = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(read, INT_MIN, INT_MAX));
}

// One chunk's header line: codec identifier, width, height and size, and where the payload starts.
struct ChunkHeader {
    std::string codec;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t size = 0;
    std::size_t headerLength = 0;
};

// The header line at the start of bytes, which ends with CR LF; nothing when there is no such line or
// its four words are not there (words are separated by blanks, tabs, CR or LF).
std::optional<ChunkHeader> readChunkHeader(std::string_view bytes)
{
    // "jpeg 640 480 9000" followed by CR LF has its line end at 17, so headerLength becomes 19 and
    // the 9000 payload bytes start there.
    std::size_t const lineEnd = bytes.find("\r\n");
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    std::string_view line = bytes.substr(0, lineEnd);
    std::string_view words[4];
    // Each round cuts one word off the front of line. Fewer than four words fail; words after the
    // fourth are ignored.
    for (std::string_view& word : words) {
        std::size_t const start = line.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(start);
        // The last word may run to the end of the line, where find_first_of gives npos; min turns
        // that into the line's length.
        std::size_t const end = std::min(line.find_first_of(" \t\r\n"), line.size());
        word = line.substr(0, end);
        line.remove_prefix(end);
    }
    ChunkHeader header;
    header.codec = std::string(words[0]);
    std::optional<std::uint32_t> const width = wholeNumber(words[1]);
    std::optional<std::uint32_t> const height = wholeNumber(words[2]);
    std::optional<std::uint32_t> const size = wholeNumber(words[3]);
    // Signs, fractions and numbers beyond 32 bits make the whole header invalid, so callers can
    // use the sizes without checking their form again.
    if (!width || !height || !size)
        return std::nullopt;
    header.width = *width;
    header.height = *height;
    header.size = *size;
    header.headerLength = lineEnd + 2;
    return header;
}

} // namespace

// Starts true: changes made outside a ReceivingScope are forwarded to the remote recorder.
dvr::TLS<bool> dvrCamera_client::s_redirect(true);
dvr::TLS<bool> dvrCamera_client::s_receivingSettings(false);

dvrCamera_client::dvrCamera_client(dvrCore* core, dvrDevice_client* link)
    : dvrObject(core), dvrCamera_compressed(core, link), m_device(link)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(US("camera"));
    settings.addHidden(US("client"), DVR_VALUE_INT);
    settings.setIn(US("client"), 1);
    settings.addHidden(US("original"), DVR_VALUE_STRING);
    // Until the remote name is set, remoteName() gives "none", and this word goes into the
    // forwarded lines.
    settings.setSn(US("original"), US("none"));
    // The remote camera's frame rate, mirrored and forwarded; this camera does not pace anything by it.
    if (!settings.has(US("framerate")))
        settings.addHidden(US("framerate"), DVR_VALUE_INT);
    settings.setNoSave(true);
    captureRecord().createdByDevice = 1;
    // The remote recorder records its own cameras and detects motion on them; this one only shows them.
    setPassive(true);
    viewers().setRecordingAllowed(false);
    // A camera without a link is allowed: startCapture then returns false and send drops its
    // lines.
    if (link != nullptr) {
        setDevicehost(link->getName());
        // receiveNotify clears m_device on this notice; the pointer would dangle otherwise.
        link->addObserver(this, DVR_NOTIFY_DESTROYED);
    }
    getStatus().streamState.set(4);
    m_threadRequests.changed.connect(m_threadRequestsSlot);
    // This signal is static and outlives the camera, so the destructor has to disconnect the slot.
    dvrCamera::s_exclusiveAudioChangeSignal.connect(m_exclusiveAudioSlot);
}

dvrCamera_client::~dvrCamera_client()
{
    // First of all, and waiting for a running call: onExclusiveAudioChange may restart the
    // capture, which must not happen while the camera is taken apart.
    m_exclusiveAudioSlot.disconnectAll(dvr::WaitMode::Wait);
    deinit();
    // The thread is taken over here and told to forget the camera outside the thread lock: the
    // thread holds its own lock while it calls the camera, which then takes the camera's locks. It
    // ends with this destructor.
    std::unique_ptr<dvrClientCameraThread> thread;
    {
        std::lock_guard lock(m_threadLock);
        thread = std::move(m_thread);
    }
    if (thread)
        thread->forgetCamera();
    notify(DVR_NOTIFY_DESTROYED);
    detachNotifiers();
    dvr::RequestHandle video;
    dvr::RequestHandle audio;
    dvr::RequestHandle settings;
    {
        std::lock_guard lock(m_deviceMutex);
        if (m_device != nullptr && m_settingsRequestId != 0)
            m_device->deleteRequests(m_settingsRequestId);
        // Only moved while the mutex is held; the handles are released below, because the last one
        // to go joins the camera's thread, and that thread may want this mutex.
        video = std::move(m_videoHandle);
        audio = std::move(m_audioHandle);
        settings = std::move(m_settingsHandle);
    }
    // The last handle going deletes the thread.
    video.reset();
    audio.reset();
    settings.reset();
    // Comes after the handles, whose release must still reach onThreadRequestsUpdated for the
    // thread to end.
    m_threadRequestsSlot.disconnectAll(dvr::WaitMode::Wait);
    std::unique_ptr<dvrClientCameraThread> late;
    {
        std::lock_guard lock(m_threadLock);
        // m_thread has been empty since the take-over above, and onThreadRequestsUpdated starts a
        // thread whenever requests remain and none is there. With the slot disconnected no further
        // one can appear, so what is left is collected here and ends outside the lock.
        late = std::move(m_thread);
    }
}

dvrCamera* createClientCamera(dvrDevice* device)
{
    // Gives null for a device of another kind. The assertion reports that, while a null device
    // passes it; in both cases the camera is made without a link.
    auto* const link = dynamic_cast<dvrDevice_client*>(device);
    wxASSERT_MSG(link == device, "Non-client device passed to dvrCamera_client");
    return new dvrCamera_client(dvr::deviceServices().core(), link);
}

dvr::UString dvrCamera_client::getType() const
{
    return US("clientcam");
}

void dvrCamera_client::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED || notifier == nullptr)
        return;
    // The methods using m_device hold the same mutex while they do so, so the link cannot be
    // forgotten in the middle of a call.
    std::lock_guard lock(m_deviceMutex);
    if (notifier == static_cast<dvrNotifier*>(m_device))
        m_device = nullptr;
}

UString dvrCamera_client::remoteName() const
{
    return getSettingSet()->getS(US("original"));
}

std::unique_ptr<dvrCameraThread> dvrCamera_client::createCaptureThread()
{
    // This camera's worker is the dvrClientCameraThread that onThreadRequestsUpdated starts on
    // demand.
    return nullptr;
}

dvrRecordSource dvrCamera_client::getRecordSource() const
{
    dvrDevice const* const device = getDevice();
    return dvrRecordSource(device != nullptr ? device->getName() : UString(), UString());
}

std::uint32_t dvrCamera_client::getVideoRequestId() const
{
    std::lock_guard lock(m_deviceMutex);
    return m_videoRequestId;
}

// ---- requests ----

std::uint32_t dvrCamera_client::keepRequest(std::uint32_t id, UString const& text, std::int32_t interval,
                                            dvr::RequestHandle& handle,
                                            dvrSharedObject<dvrQueuedResponseHandler> (dvrClientCameraThread::*handler)()
                                                const)
{
    {
        // The caller holds m_deviceMutex and has checked m_device. The request found belongs to
        // the link's table, so it is only looked at under the table's mutex. It is kept only if
        // its text is unchanged and the handle still holds the camera's thread; a quality going
        // from 50 to 60 changes the text and so replaces the request.
        std::lock_guard table(m_device->getRequestsMutex());
        dvrDevice_client::Request const* const running = m_device->getRequest(id);
        if (running != nullptr && running->text == text && handle.active())
            return id;
    }
    if (id != 0)
        m_device->deleteRequests(id);
    // Must come before m_thread is read: the new thread request runs onThreadRequestsUpdated at
    // once, which starts the thread if there is none. The new handle is counted before the old one
    // is released, so a running thread sees 1, 2, 1 requests and is not ended in between.
    handle = m_threadRequests.request(nullptr);
    dvrSharedObject<dvrResponseHandler> receiver;
    {
        std::lock_guard lock(m_threadLock);
        // The member pointer chooses the thread's video, audio or settings handler. The shared
        // reference keeps the receiver valid after the lock is gone.
        if (m_thread)
            receiver = ((*m_thread).*handler)();
    }
    // Without a running thread nobody could take the answers, so no request is sent; 0 stands for
    // none.
    if (!receiver)
        return 0;
    return m_device->processRequest(receiver, text, interval, true);
}

bool dvrCamera_client::startCapture()
{
    // Held to the end, as keepRequest requires.
    std::lock_guard lock(m_deviceMutex);
    if (m_device == nullptr)
        return false;
    dvrSettingSet& link = *m_device->getSettingSet();
    // Channel 2 gives "getvideo 2 multipleframes=1", which lets one answer carry several pictures;
    // receiveImage loops over them.
    UString text = UString::format(US("%s %d multipleframes=1"), US("getvideo"), getChannel());
    // Only a recompressing link has the needed size and the quality in its text. A new size then
    // makes keepRequest replace the request, while otherwise the text, and with it the running
    // stream, stays the same.
    if (link.getI(US("recompress")) != 0) {
        dvrResolutionRequest const needed = viewers().getNeededResolution();
        text = text + UString::format(US(" viewwidth=%d viewheight=%d quality=%d"), needed.w(), needed.h(),
                                      link.getI(US("quality")));
    }
    m_videoRequestId = keepRequest(m_videoRequestId, text, 16, m_videoHandle, &dvrClientCameraThread::videoHandler);
    // Audio is asked for by the camera's remote name, unlike video, which goes by channel.
    if (audio().getExclusiveAudio()) {
        std::map<UString, UString> const parameters = {{US("camname"), remoteName()}};
        UString const audio = US("getaudio ") + UString::fromUTF8(dvr::createParameterString(parameters));
        m_audioRequestId = keepRequest(m_audioRequestId, audio, 0, m_audioHandle, &dvrClientCameraThread::audioHandler);
        // Notes what was asked for, so that onExclusiveAudioChange can tell whether a restart is
        // needed.
        m_audioRequested = true;
    }
    return true;
}

void dvrCamera_client::stopCapture()
{
    dvr::RequestHandle video;
    dvr::RequestHandle audio;
    {
        std::lock_guard lock(m_deviceMutex);
        if (m_device != nullptr) {
            m_device->deleteRequests(m_videoRequestId);
            if (m_audioRequested)
                m_device->deleteRequests(m_audioRequestId);
        }
        m_audioRequested = false;
        video = std::move(m_videoHandle);
        audio = std::move(m_audioHandle);
    }
    // Released without the device mutex: the last handle joins the camera's thread, which may be
    // waiting for that mutex to end a refused stream.
}

void dvrCamera_client::setReceivingSettings(bool on, void* receiver)
{
    // Declared before the lock so that it is destroyed after it: releasing the last handle joins
    // the thread and must not happen under the device mutex.
    dvr::RequestHandle released;
    std::lock_guard lock(m_deviceMutex);
    if (m_device == nullptr)
        return;
    if (on) {
        UString const text = UString::format(US("observesettings camera %d"), getChannel());
        // All receivers share this one request; a further one finds it running and keeps its id.
        m_settingsRequestId = keepRequest(m_settingsRequestId, text, 0, m_settingsHandle,
                                          &dvrClientCameraThread::settingsHandler);
        // The receiver serves only as a key and is not called. It is noted only when a request
        // stands.
        if (m_settingsRequestId != 0)
            m_settingsReceivers.insert(receiver);
        return;
    }
    m_settingsReceivers.erase(receiver);
    // With two receivers, the first to leave changes nothing; the request ends with the second.
    if (m_settingsReceivers.empty()) {
        m_device->deleteRequests(m_settingsRequestId);
        released = std::move(m_settingsHandle);
    }
}

void dvrCamera_client::restartCapture()
{
    bool running = false;
    {
        std::lock_guard lock(m_threadLock);
        running = m_thread != nullptr;
    }
    // Taken outside the thread lock: a new request reaches onThreadRequestsUpdated at once.
    dvr::RequestHandle keepThread;
    // The extra request keeps the count above zero while the capture gives up its handles, so the
    // thread is not ended and started again for a mere restart.
    if (running)
        keepThread = m_threadRequests.request(nullptr);
    // Asked for and given up at once, so that a capture still wanted goes through startCapture
    // again and builds its request texts from the present settings.
    dvr::RequestHandle stop = requestCaptureStop();
    stop.reset();
}

void dvrCamera_client::neededResolutionChanged()
{
    bool recompressed = false;
    {
        // Only the question is asked under the mutex. Stopping and starting the capture lock it
        // themselves, and the thread must not be joined while it is held.
        std::lock_guard lock(m_deviceMutex);
        recompressed = m_device != nullptr && m_device->getSettingSet()->getI(US("recompress")) != 0;
    }
    if (recompressed)
        restartCapture();
    dvrResolutionRequest const needed = viewers().getNeededResolution();
    // A zero side means that no picture is needed, so the last one and the decoder are dropped and
    // do not linger.
    if (needed.w() == 0 || needed.h() == 0) {
        setImage(dvrImage());
        deinitDecoder();
    }
}

void dvrCamera_client::onExclusiveAudioChange()
{
    bool requested = false;
    {
        std::lock_guard lock(m_deviceMutex);
        requested = m_audioRequested;
    }
    // The signal is shared by the cameras, so most changes may concern another one. Only a
    // difference between what was requested and what is wanted now restarts this stream.
    if (requested != audio().getExclusiveAudio())
        restartCapture();
}

void dvrCamera_client::onThreadRequestsUpdated()
{
    // Declared before the lock, so an ended thread is destroyed after m_threadLock is released.
    // The thread may be inside a call to the camera that takes the camera's locks, and joining it
    // under this one could deadlock.
    std::unique_ptr<dvrClientCameraThread> ended;
    std::lock_guard lock(m_threadLock);
    bool const wanted = m_threadRequests.size() != 0;
    // Only the steps between none and some matter: going from 1 to 2 requests, or back, leaves the
    // thread as it is.
    if (wanted == (m_thread != nullptr))
        return;
    if (!wanted) {
        ended = std::move(m_thread);
        return;
    }
    m_thread = std::make_unique<dvrClientCameraThread>(this);
    // A thread that fails to run is dropped, so keepRequest finds no receiver and returns 0. The
    // next change of the count tries again.
    if (!m_thread->run())
        m_thread.reset();
}

// ---- answers ----

void dvrCamera_client::receiveImage(unsigned char* data, unsigned length, unsigned)
{
    std::string_view const denied = dvr::protocol::accessDenied;
    if (std::memcmp(data, denied.data(), std::min<std::size_t>(length, denied.size())) == 0) {
        // Only the request ends here. The thread handle stays, because this runs on the camera's
        // thread, and releasing the last handle would make that thread join itself.
        std::lock_guard lock(m_deviceMutex);
        if (m_device != nullptr)
            m_device->deleteRequests(m_videoRequestId);
        return;
    }
    dvrImage newest;
    std::size_t offset = 0;
    // Every usable chunk is decoded in turn, as later pictures may build on earlier ones, but only
    // the last good picture is shown.
    while (offset < length) {
        std::string_view const rest(reinterpret_cast<char const*>(data) + offset, length - offset);
        std::optional<ChunkHeader> const header = readChunkHeader(rest);
        // The header lies within rest, so the subtraction cannot wrap. A chunk cut short ends the
        // loop, and pictures decoded before it are still shown.
        if (!header || rest.size() - header->headerLength < header->size)
            break;
        unsigned char* const payload = data + offset + header->headerLength;
        // Moved on before the checks below, so that each continue goes to the next chunk. A
        // 19-byte header with 9000 bytes of payload puts it 9019 further.
        offset += header->headerLength + header->size;
        // Too small for its motion mask, or of a size no camera sends: passed over unread.
        if (header->size < dvrMotionBuffer::s_packedSize || header->width > s_maxPictureSide ||
            header->height > s_maxPictureSide)
            continue;
        // Handed to initDecoderIfNecessary for locking and kept for the whole round, so that the
        // decoder stays in place while it is used.
        dvrMutexLocker decoderLock;
        dvrCodec* const decoder =
            initDecoderIfNecessary(dvrCodec::getType(header->codec), header->width, header->height, &decoderLock);
        if (decoder == nullptr)
            break;
        // The payload is the compressed picture followed by the packed motion mask. The size check
        // above keeps this from wrapping below zero.
        unsigned const compressed = header->size - dvrMotionBuffer::s_packedSize;
        unsigned char mask[dvrMotionBuffer::s_packedSize];
        // Copied first, because the same bytes are cleared next and the mask is needed after
        // decoding.
        std::memcpy(mask, payload + compressed, sizeof mask);
        // The mask's place becomes zero padding behind the compressed data.
        std::memset(payload + compressed, 0, sizeof mask);
        dvrImage picture;
        unsigned consumed = 0;
        bool keyframe = false;
        // A chunk that gives no picture changes neither the motion nor the counters.
        if (!decoder->decode(payload, compressed, picture, dvrTime::now(), &consumed, &keyframe))
            continue;
        setMotion(dvrMotion(new dvrMotionBuffer(mask, true)));
        // The size as received, with the motion mask included.
        getStatus().frameSize.set(static_cast<std::int32_t>(header->size));
        getStatus().framesReceived.increment();
        newest = picture;
    }
    // When nothing was decoded, the picture shown before and the stream state stay as they are.
    if (!newest.isOk() || (newest.getWidth() == 0 && newest.getHeight() == 0))
        return;
    getStatus().update();
    setImage(newest);
    getStatus().streamState.set(1);
    // Comes last, so that observers find the new picture and state already in place.
    notify(DVR_NOTIFY_CHANGED);
}

void dvrCamera_client::receiveAudio(unsigned char* data, unsigned length, unsigned)
{
    // An audio answer is a parameter string, a zero byte and the sound data. Without the zero
    // there is no telling where the header ends, and the answer is dropped.
    auto const* const end = static_cast<unsigned char const*>(std::memchr(data, 0, length));
    if (length == 0 || end == nullptr)
        return;
    std::string const headerText(reinterpret_cast<char const*>(data), static_cast<std::size_t>(end - data));
    std::map<UString, UString> header;
    if (!dvr::parseParameterString(headerText, header))
        return;
    // A missing key reads as empty text; for "datalen" wholeNumber then refuses it, and the answer
    // is dropped.
    auto const value = [&header](char const* key) -> std::string {
        auto const found = header.find(UString::fromASCII(key));
        return found != header.end() ? found->second.getUTF8() : std::string();
    };
    boost::optional<int> const rate = dvr::tryFromString<int>(UString::fromUTF8(value("samplerate")));
    std::optional<std::uint32_t> const dataLength = wholeNumber(value("datalen"));
    std::optional<audio::AudioClip::Encoding> const codec = audio::AudioClip::parseFormat(value("codec").c_str());
    // What follows the zero byte: 201 bytes with a 40-character header leave 160, so a "datalen"
    // of 160 is taken and 161 is not. The check keeps the clip from reading past the answer.
    unsigned const available = length - static_cast<unsigned>(end - data) - 1;
    if (!rate || !dataLength || !codec || *dataLength == 0 || *dataLength > available)
        return;
    audio::AudioClip const clip(*codec, end + 1, *dataLength, *rate);
    dvr::localAudio().outputAudio(0, 1, clip, *rate);
}

void dvrCamera_client::receiveSettings(unsigned char* data, unsigned length, unsigned)
{
    // Records are applied one by one as they are read, so those ahead of a broken one have already
    // taken effect.
    dvr::doReceiveSettings(data, length, [this](UString const& name, UString const& type, UString const& value) {
        applyReceivedSetting(name, type, value);
    });
}

void dvrCamera_client::applyReceivedSetting(UString const& name, UString const& type, UString const& value)
{
    dvrSettingSet& settings = *getSettingSet();
    // The camera's identity on the link is this recorder's, and its text events are its own.
    if (name.getUTF8().find("textevent") != std::string::npos || name == US("original") || name == US("client"))
        return;
    if (!dvr::mayTakeReceivedSetting(settings, name))
        return;
    // Covers the setters below, so that a value coming from the remote recorder is not forwarded
    // to it again.
    ReceivingScope const receiving;
    if (type == US("int")) {
        // Text that is no number sets 0. Types other than "int" and "string" change nothing.
        boost::optional<int> const number = dvr::tryFromString<int>(value);
        settings.setI(name, number.value_or(0));
    } else if (type == US("string")) {
        settings.setS(name, value);
    }
}

// ---- commands and forwarding ----

void dvrCamera_client::send(UString const& line)
{
    // Held while sending, so that the link cannot be forgotten between the check and the call.
    // Without a link the line is dropped.
    std::lock_guard lock(m_deviceMutex);
    if (m_device != nullptr)
        m_device->sendMessage(line);
}

bool dvrCamera_client::doInit()
{
    if (!dvrCamera_compressed::doInit())
        return false;
    // Needs the camera to be held by a shared object already, which is not so in the constructor.
    // If it is not held yet, initialising still succeeds, and a later call makes the speaker; an
    // existing one is kept.
    dvrSharedObject<dvrCamera> const self = dvrSharedObjectContent::getSharedObject<dvrCamera>(this);
    if (self && !m_speaker) {
        m_speaker = std::make_unique<audio::Speaker_client>(this);
        m_speaker->attach(self);
    }
    return true;
}

bool dvrCamera_client::sendBinaryToLink(UString const& text, unsigned char const* bytes, unsigned count)
{
    std::lock_guard lock(m_deviceMutex);
    // False also when there is no link, in which case nothing is sent.
    return m_device != nullptr && m_device->sendBinary(text, bytes, count);
}

void dvrCamera_client::handleCommand(dvrCommand const& command)
{
    // A change is first applied to the mirrored setting and then forwarded. param[2] is the
    // setting's name, param[3] its type and param[4] its value.
    if (command.command != US("set"))
        return;
    dvrSettingSet& settings = *getSettingSet();
    UString const& name = command.param[2];
    UString const& value = command.param[4];
    bool const exists = settings.has(name);
    // The flags are asked for only when the setting exists. One unknown here counts as not local,
    // so it is not stored but still forwarded.
    bool const local = exists && (settings.getFlags(name) & DVR_SETTING_LOCAL) != 0;
    if (*s_receivingSettings && local)
        return;
    if (command.isType(US("int")) && exists) {
        settings.setIn(name, leadingInteger(value));
    } else if (command.isType(US("string")) && exists) {
        // True only for names that begin with "area": "area1" goes to the base class, "myarea" is
        // set like any other.
        if (name.getUTF8().rfind("area", 0) == 0)
            dvrCamera::handleCommand(command);
        else
            settings.setSn(name, value);
    }
    // Local settings stay on this recorder, and with the redirect cleared the change came from the
    // remote side.
    if (!*s_redirect || local)
        return;
    UString const remote = remoteName();
    // A line break in any part would end the console line early and turn the rest into a line of
    // its own.
    for (UString const* word : {&remote, &name, &command.param[3], &value})
        if (dvr::hasNewline(*word))
            return;
    send(US("console set camera ") + remote + US(" ") + name + US(" ") + command.param[3] + US(" ") + value);
}

bool dvrCamera_client::doDomeCommand(dvrCommand const& command)
{
    if (!*s_redirect)
        return true;
    UString const remote = remoteName();
    if (dvr::hasNewline(remote))
        return true;
    UString line = UString::format(US("console dome %s"), remote);
    // Parameters go out in order up to the first empty one, six at most: "left" and "5" for a
    // camera "Door" give "console dome Door left 5".
    for (unsigned i = 1; i <= 6 && !command.param[i].empty(); ++i) {
        if (dvr::hasNewline(command.param[i]))
            return true;
        line = line + US(" ") + command.param[i];
    }
    send(line);
    return true;
}

void dvrCamera_client::setFramerate(int fps)
{
    // Stored here even when nothing is forwarded, so the mirrored value follows the caller in
    // either case.
    getSettingSet()->setIn(US("framerate"), fps);
    UString const remote = remoteName();
    if (*s_redirect && !dvr::hasNewline(remote))
        send(UString::format(US("console set camera %s framerate int %d"), remote, fps));
}

void dvrCamera_client::startUserRecord(int seconds)
{
    // Goes out whatever s_redirect says, and records nothing here; isUserRecording reads a setting
    // that this call does not touch.
    UString const remote = remoteName();
    if (!dvr::hasNewline(remote))
        send(UString::format(US("console userrecord %s %d"), remote, seconds));
}

void dvrCamera_client::stopUserRecord()
{
    // The remote side gets "console userrecord <name> -1": a negative length stands for the end of
    // the recording.
    startUserRecord(-1);
}

bool dvrCamera_client::isUserRecording()
{
    // Answers from the mirrored setting without asking the remote recorder, so it is only as fresh
    // as the last settings received.
    return getSettingSet()->getI(US("user_recording")) == 1;
}
