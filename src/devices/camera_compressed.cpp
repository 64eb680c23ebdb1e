// The compressed-stream camera: its decoder, kept per codec and frame size, and "skippframes".
#include "devices/camera_compressed.h"

#include "objects/setting_set.h"
#include "users/global_state.h"

#include <wx/intl.h>

namespace {

using dvr::US;
using dvr::UString;

// Keeps one decoder for the stream and hands it out under the decoder lock. initDecoderIfNecessary
// reuses it while codec type, width and height match, and otherwise replaces it under the write
// lock. A change of "directdecoding" or a call of resetDecoder only raises m_resetDecoder, which
// the next initDecoderIfNecessary takes, so a notification never touches a decoder in use.
// skipPFrames tells subclasses whether predicted frames may be left out.
UString translated(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// "name: text", both translated.
UString optionLine(char const* name, char const* text)
{
    return UString::format(translated("%s: %s"), translated(name), translated(text));
}

} // namespace

dvrCamera_compressed::dvrCamera_compressed(dvrCore* core, dvrDevice* device) : dvrObject(core), dvrCamera(core, device)
{
    declareDecodingSettings();
}

dvrCamera_compressed::~dvrCamera_compressed()
{
    // Observing ends first, so that no settings change calls into an object whose members are
    // going away.
    detachNotifiers();
    dvrMutexLocker const locker(m_decoderMutex);
    m_decoder.reset();
}

void dvrCamera_compressed::declareDecodingSettings()
{
    UString const first = UString::format(
        translated("Perform motion detection and drawing only from keyframes to reduce CPU load. This should only be "
                   "used with remotely viewed recorders, since it will lower the visible frame rate locally. Enable "
                   "%s from server settings to prevent dropping frame rate over remote connections."),
        translated("Avoid recompression"));
    UString const tooltip = UString::format(
        US("%s\n%s\n%s\n%s"), first, optionLine("On", "Motion detection and drawing only from keyframes."),
        optionLine("Off", "Motion detection and drawing from all frames."),
        optionLine("Motion", "Perform detection and drawing on all images when motion is detected. "
                             "Otherwise only from keyframes."));
    dvrSettingSet& settings = *getSettingSet();
    settings.addToGroup(US("grp_performance"), US("skippframes"), translated("Decode only keyframes"), tooltip,
                        {DVR_CHOICE, DVR_VALUE_INT}, DVR_SETTING_ADVANCED | DVR_SETTING_HIDDEN);
    settings.addOption(US("skippframes"), translated("On"), 1);
    settings.addOption(US("skippframes"), translated("Off"), 0);
    settings.addOption(US("skippframes"), translated("Motion"), 2);
}

bool dvrCamera_compressed::doInit()
{
    if (dvrSettingSet* const globals = dvr::globalState().globalSettings()) {
        globals->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
        // Kept only to be compared with the sender in receiveNotify; it is not called through.
        m_globalSettings = globals;
    }
    return dvrCamera::doInit();
}

void dvrCamera_compressed::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrCamera::receiveNotify(notifier, flag, data);
    if (notifier == nullptr || notifier != m_globalSettings.load() || flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    // The cast gives null both for missing data and for data of another kind, so either is
    // ignored.
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change != nullptr && change->getName() == US("directdecoding"))
        m_resetDecoder = true;
}

int dvrCamera_compressed::skipPFrames() const
{
    // A focus request outranks the setting: with "skippframes" at 1 the answer is still 0 until
    // the request is released.
    if (viewers().focusRequested())
        return 0;
    return m_decodingSettings.get(0);
}

dvrCodec* dvrCamera_compressed::initDecoderIfNecessary(dvrCodec::Type type, unsigned width, unsigned height,
                                                       dvrMutexLocker* locker)
{
    dvrMutexLocker ownLocker;
    // With a null locker the lock lives in ownLocker and ends on return, so such a caller must not
    // decode with the returned pointer.
    dvrMutexLocker& held = locker != nullptr ? *locker : ownLocker;
    auto const matches = [&] {
        return m_decoder != nullptr && m_decoder->getType() == type && m_decoderWidth == width &&
               m_decoderHeight == height;
    };

    held.lock(m_decoderMutex, false, true);
    if (!m_resetDecoder.load() && matches())
        return m_decoder.get();

    // Another thread may make the decoder while no lock is held: the write lock checks again.
    held.unlock();
    held.lock(m_decoderMutex);
    // The exchange takes the request under the write lock, so one thread renews the decoder for
    // it; a request raised after this point stays for the next call.
    if (m_resetDecoder.exchange(false)) {
        m_decoder.reset();
    } else if (matches()) {
        m_decoderMutex.changeToReadOnly();
        return m_decoder.get();
    } else {
        m_decoder.reset();
    }
    m_decoder = dvrCodec::create(dvrCodec::DECODER, type);
    // A decoder whose init fails is kept with its size, so later frames of that size get it back
    // instead of a new attempt each time. When create gives null, matches stays false and the next
    // call tries again.
    if (m_decoder != nullptr) {
        m_decoder->setInputLog("Camera " + getName().getUTF8(), &m_inputLog);
        m_decoderWidth = width;
        m_decoderHeight = height;
        m_decoder->init(width, height);
    }
    // Going from write to read without unlocking leaves no gap in which another thread could drop
    // the decoder before the caller uses it.
    m_decoderMutex.changeToReadOnly();
    return m_decoder.get();
}

void dvrCamera_compressed::deinitDecoder()
{
    dvrMutexLocker const locker(m_decoderMutex);
    m_decoder.reset();
}

std::string dvrCamera_compressed::getDecoderIdentifier() const
{
    dvrReadOnlyMutexLocker const locker(m_decoderMutex);
    if (m_decoder == nullptr)
        return {};
    // The text is copied into the returned string before the lock ends, so the result does not
    // depend on the decoder living on.
    char const* const identifier = m_decoder->getIdentifier();
    return identifier != nullptr ? identifier : std::string();
}
