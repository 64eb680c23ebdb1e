// The recording observer of the protocol: one text record per newly indexed frame.
#include "server/recording_observer.h"

#include "codecs/codec.h"
#include "devices/camera.h"
#include "objects/core_services.h"
#include "records/record_source.h"
#include "runtime/login_state.h"
#include "runtime/shared_object.h"
#include "store/frame_cache.h"
#include "tools/camera_id.h"
#include "users/directory.h"
#include "users/user.h"

#include <algorithm>

namespace {

// Answers each run of a repeated request with text records for the frames the local store has
// newly indexed. process() has the reader flush its new entries through EntryForwarder into
// push(), which numbers each entry, asks mayBeSeen() and appends what formatRecord() builds. The
// reader, the counter and the window numbers live on between runs, while the camera answers are
// gathered afresh in each. The reply begins with the number of the window's first entry, written
// just before the first visible record.
dvr::ServerRequestAdder const observeRecordingsAdder(
    "observerecordings", [](dvrServerThread* connection, std::string const& text) {
        return new dvrServerRequest_observerecordings(connection, text);
    });

// The local store's current cache, as the calling thread's login may see it.
dvrSharedObject<dvrFrameCache const> localStoreCache()
{
    dvrSharedObject<dvrFrameCache const> cache;
    dvrRecordSource().getFrameCache(cache);
    return cache;
}

// Hands the reader's entries to the request during one run; never asks the reader to stop.
class EntryForwarder : public dvrFrameProcessor {
public:
    explicit EntryForwarder(dvrServerRequest_observerecordings& request) : m_request(request) {}
    bool push(dvrFrameCache const& cache, std::uint64_t const& sequence) override
    {
        m_request.push(cache, sequence);
        return false;
    }

private:
    dvrServerRequest_observerecordings& m_request;
};

} // namespace

dvrServerRequest_observerecordings::dvrServerRequest_observerecordings(dvrServerThread* connection,
                                                                       std::string const& text)
    : dvrServerRequest(connection, text), m_reader(std::make_unique<dvrFrameCacheReader>(&localStoreCache)),
      m_withOptionalInfo(text.find("includeoptionalinfo") != std::string::npos)
{
}

// Defaulted here because the header only declares dvrFrameCacheReader, and the unique_ptr needs
// the complete type to delete it.
dvrServerRequest_observerecordings::~dvrServerRequest_observerecordings() = default;

void dvrServerRequest_observerecordings::process()
{
    // Cleared before the rights check, so a run refused for lack of c_rec cannot send the reply of
    // an earlier run again.
    resetReply();
    hasResponse = false;
    if (!dvr::loginHasRights(dvr::US("c_rec")))
        return;
    // After a reattach the old window says nothing about the new one, so its state is emptied and
    // one number is left out: if the next record would have been 8, it becomes 9.
    if (m_reader->isDetached()) {
        m_reader->reattach();
        m_numbers.clear();
        m_cacheStart.reset();
        ++m_counter;
    }
    // Rights may change between runs, so the answers are kept for one run only.
    m_visible.clear();
    EntryForwarder forwarder(*this);
    m_reader->flush(forwarder);
    hasResponse = responseSize() > 0;
}

void dvrServerRequest_observerecordings::push(dvrFrameCache const& cache, std::uint64_t sequence)
{
    // The reader moved on into a later window: the numbers of the entries before it go.
    std::uint64_t const start = cache.getLowerBound();
    // m_numbers runs oldest first, so a start moving from 100 to 103 drops its first three
    // numbers. The min() empties the deque when the window jumped past everything held; erasing
    // beyond its end would be undefined.
    if (m_cacheStart && start > *m_cacheStart) {
        std::uint64_t const passed = start - *m_cacheStart;
        m_numbers.erase(m_numbers.begin(),
                        m_numbers.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(passed, m_numbers.size())));
    }
    m_cacheStart = start;

    dvrDataIndex const& entry = cache[sequence];
    // Stored before the visibility test: hidden entries need a slot too, or the front would no
    // longer match the window's first sequence.
    m_numbers.push_back(m_counter);
    if (!mayBeSeen(entry))
        return;
    // Hidden entries append nothing, so a run with only those stays empty and sends no lone front
    // number.
    if (responseSize() == 0) {
        std::string const front = std::to_string(static_cast<long long>(m_numbers.front()));
        appendReply(std::string_view(front.c_str(), front.size() + 1));
    }
    std::string const record = formatRecord(m_counter, entry, m_withOptionalInfo);
    // The size + 1 takes in the NUL that c_str() guarantees, which ends the record.
    appendReply(std::string_view(record.c_str(), record.size() + 1));
    ++m_counter;
}

std::string dvrServerRequest_observerecordings::formatRecord(std::uint64_t number, dvrDataIndex const& entry,
                                                             bool withOptionalInfo)
{
    std::string text = std::to_string(number);
    auto const field = [&text](std::string const& value) {
        text += "\r\n";
        text += value;
    };
    field(std::to_string(entry.device));
    field(std::to_string(entry.channel));
    field((entry.flags & dvrDataIndex::KEY) != 0 ? "1" : "0");
    field(std::to_string(entry.t.secs()));
    field(std::to_string(entry.t.ms_part()));
    field(std::string(1, entry.mountpoint));
    field(std::to_string(entry.page));
    field(std::to_string(entry.pointer));
    field(std::to_string(entry.motionMask));
    if (withOptionalInfo) {
        if (entry.durationMs)
            field("duration_ms=" + std::to_string(*entry.durationMs));
        char const* const codec = entry.codec ? dvrCodec::getIdentifier(*entry.codec) : nullptr;
        if (codec != nullptr)
            field(std::string("codec=") + codec);
        field("flags=" + std::to_string(static_cast<std::uint32_t>(entry.flags)));
    }
    return text;
}

// The camera with the entry's record id decides; a frame of no known camera only an administrator
// may see.
bool dvrServerRequest_observerecordings::mayBeSeen(dvrDataIndex const& entry)
{
    dvrCameraID const id = dvrCameraID(entry.device, entry.channel).createIdOfType(dvr::MediaType::VIDEO);
    auto const known = m_visible.find(id.toInt64());
    if (known != m_visible.end())
        return known->second;
    // Stays unset only when no camera matched; a matching camera the login may not see gives false
    // and never reaches the administrator test.
    std::optional<bool> visible;
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
        auto const* const camera = dynamic_cast<dvrCamera const*>(object.operator->());
        if (camera != nullptr && camera->getRecordID().createIdOfType(dvr::MediaType::VIDEO) == id) {
            visible = dvr::loginHasCamRights(camera->getName());
            break;
        }
    }
    if (!visible) {
        dvr::LoginState const& login = dvr::LoginState::current();
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(login);
        visible = login.forceAdminMode || (user && user->isAdmin());
    }
    m_visible[id.toInt64()] = *visible;
    return *visible;
}
