// The capture-board camera: its settings, formats, resolutions and frame rate, its encoder and the
// record step that encodes its pictures into the recording store.
#include "devices/analog_camera.h"

#include "codecs/codec_ffmpeg.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/camera_settings.h"
#include "devices/camera_thread.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "tools/command.h"
#include "users/global_state.h"

#include <wx/debug.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>

namespace dvr {

namespace {

// Passed to tryPushFile as the retry limit for one frame. The call runs outside the encoder lock,
// so a larger number lengthens the wait of the thread in queueRecord, not that of a command
// changing the encoder.
constexpr int s_pushRetries = 100;
// An encoder asked for a keyframe that keeps giving predicted frames gets this many tries per frame.
constexpr int s_keyframeAttempts = 3;

// The text is looked up when the call runs, so a label keeps the language that was active when its
// setting was declared. A text without a translation comes back unchanged.
UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// Gives exactly four bytes without a terminator: a longer identifier is cut after the fourth
// character, a shorter one is filled up with zero bytes, and a null identifier gives four zero
// bytes.
std::array<char, 4> fourCharacterCode(dvrCodec::Type codec)
{
    std::array<char, 4> code{};
    if (char const* const identifier = dvrCodec::getIdentifier(codec))
        std::copy_n(identifier, std::min<std::size_t>(std::strlen(identifier), code.size()), code.begin());
    return code;
}

// The quality of a "compress" value of older settings: its bit rate for a CIF picture turned into the
// quality that gives it; 0 for a rate of 0 or below. Values far outside the settings' range are held
// at the largest bit rate instead of overflowing.
int qualityOfCompression(int value)
{
    // The sum is formed in 64 bits because the product can leave the range of int. A value of 10
    // gives 400000, -30 gives exactly 0 and so quality 0, and 214719 gives 2147490000, which the
    // next step holds at INT_MAX.
    std::int64_t const bitrate = std::int64_t{value} * 10000 + 300000;
    if (bitrate <= 0)
        return 0;
    int const clamped = static_cast<int>(std::min<std::int64_t>(bitrate, INT_MAX));
    return std::clamp(dvrCodec_ffmpeg::convertQualityBitrate(352, 288, clamped, false), 0, 100);
}

// The frame rate the encoder is given: "framerate" held within 1..1000, so that no stored value
// makes a time base of 0 or of more than a frame per millisecond.
int encoderFrameRate(dvrSettingSet const& settings)
{
    return std::clamp(settings.getI(US("framerate")), 1, 1000);
}

} // namespace

// dvrObject is a virtual base, so the most derived class initialises it; a driver's constructor
// has to name dvrObject(core) in its own initialiser list too. The settings declared here have to
// exist before setEncoder and setFramerate read them.
AnalogCamera::AnalogCamera(dvrCore* core, dvrDevice* board) : dvrObject(core), dvrCamera(core, board)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.addToGroup(US("grp_imageadjustments"), US("framerate"), tr("Framerate"), UString(),
                        dvrSettingSet::Type{DVR_SLIDER, DVR_VALUE_INT}, {1, 25}, 0);
    settings.setIn(US("framerate"), 1);
    settings.beginGroup(US("lb_compression"), tr("Image compression"), DVR_SETTING_COPYABLE);
    settings.add(US("codec"), tr("Codec"), tr("The video compression used for recordings of this camera."),
                 dvrSettingSet::Type{DVR_CHOICE, DVR_VALUE_INT});
    // The option numbers are what setEncoder compares with: 1 selects MJPG, every other stored
    // value MPEG4.
    settings.addOption(US("codec"), tr("MPEG-4"), 0);
    settings.addOption(US("codec"), tr("MJPEG"), 1);
    settings.add(US("quality"), tr("Quality"),
                 tr("Adjust compression quality. Better quality means more disk space being used."),
                 dvrSettingSet::Type{DVR_SLIDER, DVR_VALUE_INT}, {0, 100}, 0);
    settings.setIn(US("quality"), 50);
    settings.endGroup();
}

AnalogCamera::~AnalogCamera()
{
    // Called here because virtual calls made during this destructor still reach this class's
    // overrides, while in the base destructor they no longer would. The input is given back only
    // afterwards, since another camera can reserve it from that moment.
    deinit();
    int const channel = getChannel();
    if (AnalogVideoCapturingDevice* const device = board(); device != nullptr && channel >= 0)
        device->freeChannel(static_cast<unsigned>(channel));
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    m_encoder.reset();
}

std::unique_ptr<dvrCameraThread> AnalogCamera::createCaptureThread()
{
    // The thread is given the name of the setting, not its present value.
    return dvrCameraThread::createVariableFPS(this, UString("framerate"));
}

// Null both without a device and with a device of another kind, which is why the callers test the
// result. The const is cast away because capture and channel calls change the board even where the
// camera itself is const.
AnalogVideoCapturingDevice* AnalogCamera::board() const
{
    return dynamic_cast<AnalogVideoCapturingDevice*>(const_cast<dvrDevice*>(getDevice()));
}

bool AnalogCamera::selectChannel(int channel)
{
    AnalogVideoCapturingDevice* const device = board();
    // Reserving comes before the common selection, so of two cameras asking for one input only the
    // first goes on. Selecting the input this camera already holds is refused as well, because its
    // flag is already set.
    if (device == nullptr || channel < 0 || !device->reserveChannel(static_cast<unsigned>(channel)))
        return false;
    return dvrCamera::selectChannel(channel);
}

int AnalogCamera::getInputSignalStatus() const
{
    AnalogVideoCapturingDevice const* const device = board();
    int const channel = getChannel();
    if (device == nullptr || channel < 0)
        return 0;
    return device->getInputSignalStatus(channel);
}

int AnalogCamera::getMaxFramerate() const
{
    AnalogVideoCapturingDevice const* const device = board();
    return device != nullptr ? static_cast<int>(device->getVideoStandardFrames()) : 1;
}

bool AnalogCamera::doInit()
{
    AnalogVideoCapturingDevice const* const device = board();
    if (!dvrCamera::doInit() || device == nullptr)
        return false;
    // This copy is what getVideoStandard returns, so a later change of the board's setting shows
    // there only after another doInit. getMaxFramerate asks the board on each call instead.
    m_videoStandard = device->getVideoStandard();
    return true;
}

void AnalogCamera::initFormats()
{
    getSettingSet()->addHidden(US("format"), DVR_VALUE_INT, {0, 12}, DVR_SETTING_ADVANCED);
}

bool AnalogCamera::setFormat(PixelFormat format)
{
    // A format that is not offered leaves both the setting and m_pixelFormat as they were. The
    // fallback to PIXFMT_NONE in initCaptureSettings therefore replaces the remembered format only
    // if the driver lists that value.
    if (std::find(formats.begin(), formats.end(), format) != formats.end()) {
        getSettingSet()->setIn(US("format"), static_cast<int>(format));
        m_pixelFormat = format;
    }
    AnalogVideoCapturingDevice* const device = board();
    int const channel = getChannel();
    if (device == nullptr || channel < 0)
        return true;
    return device->setCameraFormat(static_cast<unsigned>(channel), format);
}

void AnalogCamera::initResolutions()
{
    getSettingSet()->addToGroup(US("grp_imageadjustments"), US("resolution"), tr("Resolution"), UString(),
                                dvrSettingSet::Type{DVR_CHOICE, DVR_VALUE_INT}, 0);
}

void AnalogCamera::setResolution(int index)
{
    int const channel = getChannel();
    if (resolutions.empty()) {
        wxFAIL_MSG("No resolutions set");
    } else if (resolutions.find(index) == resolutions.end()) {
        wxFAIL_MSG("Undefined resolution");
        // The clamp relies on the driver numbering its resolutions from 0 without gaps: with four
        // entries, 9 becomes 3 and -1 becomes 0.
        index = index < 0 ? 0 : static_cast<int>(resolutions.size()) - 1;
        if (channel == -1)
            getSettingSet()->setIn(US("resolution"), index);
    }
    AnalogVideoCapturingDevice* const device = board();
    if (device == nullptr || channel < 0)
        return;
    device->setCameraResolution(static_cast<unsigned>(channel), index);
    getSettingSet()->setIn(US("resolution"), index);
}

void AnalogCamera::setFramerate(int framesPerSecond)
{
    AnalogVideoCapturingDevice* const device = board();
    int const channel = getChannel();
    // The board takes an unsigned rate, so a negative one is held at 0; converted directly, -1
    // would become a huge number. The encoder lock is taken only after this call, which keeps the
    // board call outside it.
    if (device != nullptr && channel >= 0)
        device->setCameraFrames(static_cast<unsigned>(channel), static_cast<unsigned>(std::max(framesPerSecond, 0)));
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    // Nothing is lost without an encoder, as setEncoder reads the stored rate when it makes the
    // next one.
    if (!m_encoder)
        return;
    m_encoder->setFrameRate(encoderFrameRate(*getSettingSet()));
    initEncoder(m_encoderWidth, m_encoderHeight);
}

// The order matters: the encoder is made before setFramerate runs, because that call initialises
// an existing encoder again with the stored rate.
void AnalogCamera::initCaptureSettings()
{
    int const position = getSettingSet()->getI(US("format"));
    // Position 0 and positions outside the list give PIXFMT_NONE, so a stale stored number never
    // reads past the vector.
    PixelFormat const format = position > 0 && position < static_cast<int>(formats.size())
                                   ? formats[static_cast<std::size_t>(position)]
                                   : PixelFormat::PIXFMT_NONE;
    setFormat(format);
    {
        // Held from dropping the old encoder until the new one is set up, so encodePicture on
        // another thread cannot run in between. setEncoder and initEncoder take the same lock
        // again, which works only because the mutex is recursive.
        std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
        m_encoder.reset();
        // The -1 leaves the new encoder's own keyframe distance untouched. The result can be
        // ignored: an encoder that failed to initialise is tried again with the next picture in
        // encodePicture.
        setEncoder(dvrCodec::UNKNOWN_CODEC, dvrCodec::ENCODER, -1);
        if (m_encoder)
            m_encoder->setQuality(getSettingSet()->getI(US("quality")));
    }
    setResolution(getSettingSet()->getI(US("resolution")));
    setFramerate(getSettingSet()->getI(US("framerate")));
}

bool AnalogCamera::setEncoder(dvrCodec::Type type, long role, int keyframeDistance)
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    dvrSettingSet const& settings = *getSettingSet();
    if (type == dvrCodec::UNKNOWN_CODEC)
        type = settings.getI(US("codec")) == 1 ? dvrCodec::MJPG : dvrCodec::MPEG4;
    m_encoder.reset();
    m_encoder = dvrCodec::create(role, type);
    if (!m_encoder)
        return false;
    // Quality, keyframe distance and frame rate are all set before initEncoder, because a
    // libavcodec encoder takes such parameters when it is opened.
    m_encoder->setQuality(settings.getI(US("quality")));
    if (keyframeDistance >= 0)
        m_encoder->setKeyframeRate(keyframeDistance);
    m_encoder->setFrameRate(encoderFrameRate(settings));
    dvrImage const picture = getImage();
    if (!initEncoder(picture.getWidth(), picture.getHeight())) {
        wxLogWarning("Couldn't init the image compressor");
        return false;
    }
    // Makes the first picture of the new encoder ask for a keyframe. m_lastKeyframeIndex needs no
    // reset, since it is read only while m_hasKeyframe is true and encodePicture sets the two
    // together. After a failed start these lines are skipped, and encodePicture clears the flag
    // once a later initialisation succeeds.
    m_hasKeyframe = false;
    m_frameCount = 0;
    return true;
}

bool AnalogCamera::initEncoder(unsigned width, unsigned height)
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    // The size is remembered even if the initialisation fails. A retry for a picture of the same
    // size therefore depends on the isInitialized test in encodePicture, not on the size
    // comparison.
    m_encoderWidth = width;
    m_encoderHeight = height;
    return m_encoder && m_encoder->init(width, height);
}

bool AnalogCamera::keyframeExpected() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    // The distance counts encoded frames. With a keyframe at index 50 and a distance of 25, the
    // count is 75 once index 74 is encoded, and 75 - 50 makes the next one due. queueRecord asks
    // again after encoding, when the answer already concerns the following picture.
    return !m_encoder || !m_hasKeyframe || m_frameCount - m_lastKeyframeIndex >= m_encoder->getKeyframeRate();
}

dvrCodec::Type AnalogCamera::getEncoderType() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    return m_encoder ? m_encoder->getType() : dvrCodec::UNKNOWN_CODEC;
}

int AnalogCamera::getEncoderQuality() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    return m_encoder ? m_encoder->getQuality() : -1;
}

void AnalogCamera::restartCapture()
{
    RequestHandle stop = requestCaptureStop();
    stop.reset();
}

void AnalogCamera::changeQuality(int quality)
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    // An unchanged quality returns early, which spares the running encoder another initialisation.
    if (!m_encoder || m_encoder->getQuality() == quality)
        return;
    m_encoder->setQuality(quality);
    initEncoder(m_encoderWidth, m_encoderHeight);
}

void AnalogCamera::handleCommand(dvrCommand const& command)
{
    if (command.isType(US("int"))) {
        UString const& name = command.param[2];
        // Text that is not a number reads as 0.
        int const value = atoi(command.param[4]);
        if (name == US("framerate")) {
            setFramerate(value);
        } else if (name == US("resolution") || name == US("codec")) {
            restartCapture();
        } else if (name == US("format")) {
            if (value == 0)
                getSettingSet()->setIn(US("format"), 2);
            restartCapture();
        } else if (name == US("compress")) {
            // The older "compress" value is converted and stored as "quality", so the next
            // initCaptureSettings finds the same quality that the running encoder gets here.
            int const quality = qualityOfCompression(value);
            getSettingSet()->setIn(US("quality"), quality);
            changeQuality(quality);
        } else if (name == US("quality")) {
            changeQuality(value);
        }
    }
    dvrCamera::handleCommand(command);
}

bool AnalogCamera::encodePicture(dvrImage const& picture, dvrTime const& start, bool& keyframe, dvrCodec::Type& type)
{
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    keyframe = false;
    if (!m_encoder)
        return false;
    if (!m_encoder->isInitialized() || picture.getWidth() != m_encoderWidth || picture.getHeight() != m_encoderHeight) {
        // A new size starts a new stream, which begins with a keyframe.
        if (initEncoder(picture.getWidth(), picture.getHeight()))
            m_hasKeyframe = false;
    }
    type = m_encoder->getType();
    // Read once before the loop, because a keyframe taken inside it changes the answer, and the
    // loop still has to know whether this picture was meant to be one.
    bool const wanted = keyframeExpected();
    bool encoded = false;
    for (int attempt = 0; attempt < s_keyframeAttempts; ++attempt) {
        // Each try starts with an empty buffer, so the record holds the bytes of the last try
        // only. If three tries give predicted frames, the third is kept and returned with keyframe
        // false, and the next picture asks again.
        m_encodeBuffer.setSize(0);
        keyframe = false;
        encoded = m_encoder->encode(picture, m_encodeBuffer, &keyframe);
        if (encoded) {
            getStatus().frameSize.set(static_cast<std::int32_t>(m_encodeBuffer.getSize()));
            if (keyframe) {
                m_hasKeyframe = true;
                m_lastKeyframeIndex = m_frameCount;
                dvrSettingSet const* const globals = service<CameraSettings>().globalSettings();
                // The new request is obtained before the assignment drops the one held from an
                // earlier keyframe, so recording stays requested across the change.
                if (globals != nullptr && globals->getI(US("gopindex")) != 0)
                    m_recordingRequest = viewers().requestRecording();
            }
            // Tries that are thrown away count too, as the encoder did produce them. If indexes 0
            // and 1 are predicted and index 2 is the keyframe, m_lastKeyframeIndex is 2 and the
            // count goes on to 3.
            ++m_frameCount;
        } else {
            wxLogDebug("Failed to encode image. Ignoring...");
        }
        if (wanted) {
            // A failed encode ends the tries at once; only a successful encode that gave a
            // predicted frame is worth repeating.
            if (!encoded || keyframe)
                break;
            continue;
        }
        // An unasked keyframe closes the group that was open before it.
        if (dvrFileSystem* const store = dvr::runningStore(); encoded && keyframe && store != nullptr)
            store->flushGOP(getRecordID(), &start);
        break;
    }
    return encoded;
}

int AnalogCamera::queueRecord()
{
    dvrImage const picture = getImage();
    // Taken before encoding, so the time spent in the encoder, including repeated tries, does not
    // shift the time of the record.
    dvrTime const start = dvrTime::now();
    bool keyframe = false;
    dvrCodec::Type type = dvrCodec::UNKNOWN_CODEC;
    bool const encoded = encodePicture(picture, start, keyframe, type);
    if (!encoded || !picture.isOk())
        return 0;

    dvrFileSystem* const store = dvr::runningStore();
    if (store == nullptr) {
        if (!globalState().isInitializing())
            systemError(dvrFileSystem::sc_recordingConfigurationError,
                        US("Storage has not been properly set up. Nothing will be recorded."), UString());
        return 0;
    }
    // Reached by each valid encoded frame that finds a store, so an error raised earlier goes away
    // by itself once the store is running.
    resolveSystemError(dvrFileSystem::sc_recordingConfigurationError);

    dvrFileQueueData record;
    record.camera = getRecordID();
    record.time = start;
    validateCaptureTime(record.time);
    record.head.width = picture.getWidth();
    record.head.height = picture.getHeight();
    record.head.flags = keyframe ? dvrImageHeader::KEY : 0;
    record.head.codec = fourCharacterCode(type);
    record.head.extHeaderSize = 0;
    // The this-> is needed: the new variable already hides the method of the same name inside its
    // own initialiser. If there is no motion result, the motion bytes of the header are left
    // untouched.
    dvrMotion const motion = this->motion().getMotion();
    if (motion)
        std::copy_n(motion->getPacked(), dvrMotionBuffer::s_packedSize, record.head.motion.begin());
    {
        // The encoded bytes change hands, so the store may retry for half a second without holding
        // up the console's encoder changes; both buffers are kept and reused.
        std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
        std::swap(m_encodeBuffer, m_pushBuffer);
    }
    // Read after the swap, because m_encodeBuffer now holds an older frame's storage. The length
    // has to be in the header before the record is pushed.
    record.head.length = m_pushBuffer.getSize();
    // As the compressed recorder: once a frame was refused, the predicted frames that depend on it
    // are not recorded until a keyframe is taken again.
    bool pushed = false;
    // For example, if a keyframe is taken and the next predicted frame refused, later predicted
    // frames are skipped without trying the store; the next keyframe clears the flag and is pushed
    // itself.
    if (keyframe)
        m_writeFailed = false;
    if (!m_writeFailed) {
        pushed = store->tryPushFile(m_pushBuffer.getBuffer(), record, s_pushRetries);
        if (!pushed) {
            wxLogDebug("Couldn't write data - it is now corrupt");
            m_writeFailed = true;
        }
    }

    // True when the next picture has to be a keyframe, so the group ends with the frame just
    // handled. This runs even if that frame was refused.
    if (keyframeExpected()) {
        int const rate = getSettingSet()->getI(US("framerate"));
        // The group ends one frame period after its last picture began: 40 ms at 25 frames per
        // second, 33 ms at 30 after integer division. A rate below 1 gives 0, which avoids
        // dividing by zero.
        std::int64_t const period = rate < 1 ? 0 : 1000 / rate;
        dvrTime const end = dvrTime::convertMillis(start.toMilliSeconds() + period);
        // The recording request is given up only when the flush succeeds; otherwise it stays held
        // until a later flush or until another keyframe replaces it.
        if (store->flushGOP(getRecordID(), &end)) {
            // Declared before the lock so that it is destroyed after it: the request is released
            // with the encoder mutex already unlocked.
            RequestHandle released;
            std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
            released = std::exchange(m_recordingRequest, RequestHandle());
        }
    }
    return pushed ? 1 : 0;
}

bool AnalogCamera::startCapture()
{
    AnalogVideoCapturingDevice* const device = board();
    int const channel = getChannel();
    if (device == nullptr || channel < 0)
        return false;
    // The board is touched only after the common start has succeeded, so a failure here leaves no
    // request or running input to undo.
    if (!dvrCamera::startCapture())
        return false;
    m_deviceCaptureRequest = device->requestCapture();
    device->startCameraCapture(static_cast<unsigned>(channel));
    std::lock_guard<std::recursive_mutex> const locker(m_encoderMutex);
    // The first picture of each capture run asks for a keyframe, so its group does not depend on
    // frames from before the pause.
    m_hasKeyframe = false;
    return true;
}

void AnalogCamera::stopCapture()
{
    // The common capture stops first, then the input, and the board's capture request is dropped
    // last. It is dropped even if the board or channel is gone by now.
    dvrCamera::stopCapture();
    int const channel = getChannel();
    if (AnalogVideoCapturingDevice* const device = board(); device != nullptr && channel >= 0)
        device->stopCameraCapture(static_cast<unsigned>(channel));
    m_deviceCaptureRequest.reset();
}

} // namespace dvr
