// Frame sources, on-demand subsessions and media sessions.
#include "rtsp/media.h"

#include "rtsp/rtp_sink.h"

#include <memory>

namespace rtsp {

FrameSource::~FrameSource() = default;

// One request may be pending at a time: a second one returns at once and its callbacks are
// dropped.
void FrameSource::getNextFrame(unsigned char* to, unsigned maxSize, AfterGetting after, std::function<void()> onClose)
{
    if (m_awaiting)
        return;
    fTo = to;
    fMaxSize = maxSize;
    fFrameSize = 0;
    fNumTruncatedBytes = 0;
    fDurationInMicroseconds = 0;
    m_after = std::move(after);
    m_onClose = std::move(onClose);
    // Set before the source is asked, because a source may deliver within doGetNextFrame and
    // afterGetting ignores a delivery nobody awaits.
    m_awaiting = true;
    doGetNextFrame();
}

// Neither callback is called; a delivery already scheduled finds nothing awaited and is ignored.
void FrameSource::stopGettingFrames()
{
    m_awaiting = false;
    m_after = nullptr;
    m_onClose = nullptr;
    doStopGettingFrames();
}

void FrameSource::afterGetting(FrameSource* source)
{
    if (source == nullptr || !source->m_awaiting)
        return;
    // The pending state is cleared and the callback moved out before the call, so that the
    // callback may itself call getNextFrame, which stores a new one in m_after. m_onClose stays
    // set, so a closure between two frames is still reported.
    source->m_awaiting = false;
    AfterGetting const after = std::move(source->m_after);
    source->m_after = nullptr;
    if (after)
        after(source->fFrameSize, source->fNumTruncatedBytes, source->fPresentationTime, source->fDurationInMicroseconds);
}

// Drops the frame callback and calls the close callback at most once per request, since it is
// moved out first.
void FrameSource::handleClosure()
{
    m_awaiting = false;
    std::function<void()> const onClose = std::move(m_onClose);
    m_onClose = nullptr;
    m_after = nullptr;
    if (onClose)
        onClose();
}

std::string OnDemandSubsession::getAuxSDPLine(RtpSink& sink, FrameSource*)
{
    return sink.auxSDPLine();
}

void OnDemandSubsession::seekStreamSource(FrameSource*, double&, double, std::uint64_t&) {}

void OnDemandSubsession::seekStreamSource(FrameSource*, std::string&, std::string&) {}

void OnDemandSubsession::testScaleFactor(float& scale)
{
    scale = 1;
}

void OnDemandSubsession::setStreamSourceScale(FrameSource*, float) {}

bool OnDemandSubsession::pauseStream(FrameSource*)
{
    return true;
}

std::string OnDemandSubsession::rangeSDPLine() const
{
    return "a=range:npt=0-\r\n";
}

void OnDemandSubsession::closeStreamSource(FrameSource*) {}

std::string OnDemandSubsession::sdpLines(std::string const&)
{
    // Estimate in kbit/s that stands when the subsession does not set its own.
    unsigned bitrate = 500;
    std::unique_ptr<FrameSource> source(createNewStreamSource(0, bitrate));
    if (!source)
        return {};
    // Track 1 gets payload type 96, track 2 gets 97.
    unsigned char const dynamic = static_cast<unsigned char>(96 + m_trackNumber - 1);
    std::unique_ptr<RtpSink> sink(createNewRTPSink(dynamic, source.get()));
    if (!sink) {
        closeStreamSource(source.get());
        return {};
    }
    // Port 0 leaves the transport open until SETUP; the a=control line carries the track name that
    // subsession() matches.
    std::string lines = std::string("m=") + sink->sdpMediaType() + " 0 RTP/AVP " + std::to_string(sink->payloadType()) +
                        "\r\nc=IN IP4 0.0.0.0\r\nb=AS:" + std::to_string(bitrate) + "\r\n" + rangeSDPLine() +
                        sink->rtpmapLine() + getAuxSDPLine(*sink, source.get()) + "a=control:" + trackId() + "\r\n";
    // The sink was made over the source, so it goes first; closeStreamSource then still sees a
    // live source, which is deleted on return.
    sink.reset();
    closeStreamSource(source.get());
    return lines;
}

MediaSession* MediaSession::createNew(Environment& env, std::string streamName, std::string info, std::string description,
                                      bool, std::string miscSDPLines)
{
    return new MediaSession(env, std::move(streamName), std::move(info), std::move(description), std::move(miscSDPLines));
}

MediaSession::MediaSession(Environment& env, std::string name, std::string info, std::string description, std::string misc)
    : m_env(env), m_name(std::move(name)), m_info(std::move(info)), m_description(std::move(description)),
      m_misc(std::move(misc))
{
    ::gettimeofday(&m_created, nullptr);
}

MediaSession::~MediaSession() = default;

bool MediaSession::addSubsession(OnDemandSubsession* subsession)
{
    if (subsession == nullptr)
        return false;
    // Numbers follow the order of adding: with two tracks present the next becomes 3, "track3".
    subsession->m_trackNumber = static_cast<unsigned>(m_subsessions.size() + 1);
    m_subsessions.emplace_back(subsession);
    return true;
}

OnDemandSubsession* MediaSession::subsession(std::string const& trackId) const
{
    for (auto const& sub : m_subsessions)
        if (sub->trackId() == trackId)
            return sub.get();
    return nullptr;
}

std::string MediaSession::generateSDPDescription(std::string const& localAddress)
{
    // Taken from the creation time, so repeated descriptions of one session carry the same id.
    std::string const id = std::to_string(m_created.tv_sec) + std::to_string(m_created.tv_usec);
    std::string text = "v=0\r\no=- " + id + " 1 IN IP4 " + localAddress + "\r\ns=" + m_description + "\r\ni=" + m_info +
                       "\r\nt=0 0\r\na=type:broadcast\r\na=control:*\r\n";
    // Inserted unchanged ahead of the first media section, so these lines apply to the whole
    // session and must bring their own line ends.
    if (!m_misc.empty())
        text += m_misc;
    for (auto const& sub : m_subsessions)
        text += sub->sdpLines(localAddress);
    return text;
}

} // namespace rtsp
