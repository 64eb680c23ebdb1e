// The frame reading request: parsing its place list and answering the stored frame records.
#include "server/readframes_request.h"

#include "devices/camera.h"
#include "objects/core_services.h"
#include "protocol/response_frame.h"
#include "runtime/login_state.h"
#include "runtime/shared_object.h"
#include "store/stored_frame_reader.h"
#include "tools/camera_id.h"
#include "tools/image_headers.h"
#include "users/directory.h"
#include "users/user.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The leading decimal number of the word (0 when there is none), and whether the whole word was that
// number within 32 bits.
bool readNumber(std::string const& word, std::int32_t& value)
{
    errno = 0;
    char* end = nullptr;
    long long const read = std::strtoll(word.c_str(), &end, 10);
    value = static_cast<std::int32_t>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
    return !word.empty() && errno == 0 && end != nullptr && *end == '\0' && read >= INT32_MIN && read <= INT32_MAX;
}

std::size_t padding(std::int32_t count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Whether the calling thread's login may see the cameras that recorded the frames of one request: the
// camera with the frame's record id decides; a frame of no known camera only an administrator may
// see. Each camera's answer is looked up once and kept for the rest of the request, which runs
// under one login. Used by the thread that runs the request.
class CameraRights {
public:
    bool mayRead(unsigned char const* extendedHeader)
    {
        dvrCameraID const id =
            dvrExtendedImageHeader::deserialize(extendedHeader).getCameraID().createIdOfType(dvr::MediaType::VIDEO);
        for (auto const& [known, allowed] : m_answers)
            if (known == id)
                return allowed;
        bool const allowed = lookUp(id);
        m_answers.emplace_back(id, allowed);
        return allowed;
    }

private:
    static bool lookUp(dvrCameraID const& id)
    {
        for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
            auto const* const camera = dynamic_cast<dvrCamera const*>(object.operator->());
            if (camera != nullptr && camera->getRecordID().createIdOfType(dvr::MediaType::VIDEO) == id)
                return dvr::loginHasCamRights(camera->getName());
        }
        dvr::LoginState const& login = dvr::LoginState::current();
        if (login.forceAdminMode)
            return true;
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(login);
        return user && user->isAdmin();
    }

    std::vector<std::pair<dvrCameraID, bool>> m_answers;
};

dvr::ServerRequestAdder const adder("readframes", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_readframes(connection, text);
}, dvr::RunLimit::ReadFrames);

} // namespace

dvrServerRequest_readframes::dvrServerRequest_readframes(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    std::int32_t count = 0;
    std::size_t words = 0;
    while (words < wordCount() && !getParam(words).empty())
        ++words;
    if (!readNumber(getParam(1), count) || count < 0 || static_cast<std::size_t>(count) * 3 + 2 > words)
        logParseFailure("non-numeric frame count parameter");
    if (count < 0)
        count = 0;

    std::string const second = getParam(2);
    bool const shortForm = second.size() == 1 && second[0] >= 'a' && second[0] <= 'z' &&
                           words == static_cast<std::size_t>(count) * 3 + 2;
    std::size_t start = 2;
    if (!shortForm) {
        start = 4;
        if (words != static_cast<std::size_t>(count) * 3 + 4)
            logParseFailure("invalid parameter count");
        if (!readNumber(getParam(2), m_insertBefore))
            logParseFailure("non-numeric insertBefore-parameter");
        if (!readNumber(getParam(3), m_insertAfter))
            logParseFailure("non-numeric insertAfter-parameter");
    }

    // A count larger than the triples present would read frames at places nobody named.
    std::size_t const present = words > start ? (words - start) / 3 : 0;
    std::size_t const wanted = std::min(static_cast<std::size_t>(count), present);
    m_frames.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        FilePtr frame;
        frame.partition = getParam(start + 3 * i);
        if (!readNumber(getParam(start + 3 * i + 1), frame.fileNumber))
            logParseFailure("non-numeric phys_fn-parameter");
        if (!readNumber(getParam(start + 3 * i + 2), frame.offset))
            logParseFailure("non-numeric phys_offset-parameter");
        m_frames.push_back(std::move(frame));
    }
}

void dvrServerRequest_readframes::logParseFailure(char const* what) const
{
    wxLogError("Failed to parse request \"%s\": %s", wxString::FromUTF8(text()), what);
}

void dvrServerRequest_readframes::process()
{
    resetReply();
    if (!dvr::loginHasRights(dvr::US("c_rec")))
        return;

    // Room for the length list: at most 10 digits and a separator (or the final NUL) per frame; and
    // for the response line, which the sender writes in front of the list to send both at once.
    leaveGap(std::max<std::size_t>(1, 11 * m_frames.size()) + dvr::protocol::maxResponseHeaderBytes);
    std::size_t const first = responseStart;
    std::string lengths;
    // The reader writes every byte it grows the reply by: nothing needs clearing first.
    auto const grow = [this](std::size_t count) { return growReplyForOverwrite(count); };
    CameraRights cameras;
    auto const accept = [&cameras](unsigned char const* extendedHeader) { return cameras.mayRead(extendedHeader); };
    dvr::StoredFrameReader reader;
    std::size_t const paddings = padding(m_insertBefore) + padding(m_insertAfter);
    for (FilePtr const& frame : m_frames) {
        // Paddings alone must not take the reply past its limit either.
        if (checkForAbort() || responseEnd - first + paddings > maxReplyBytes)
            break;
        std::size_t const chunkStart = responseEnd;
        growReply(padding(m_insertBefore));
        char const letter = frame.partition.empty() ? '\0' : frame.partition[0];
        std::size_t const recordStart = responseEnd;
        std::size_t const read =
            reader.read(letter, static_cast<std::uint32_t>(frame.fileNumber), static_cast<std::uint32_t>(frame.offset),
                        grow, responseEnd - first + padding(m_insertAfter), maxReplyBytes, this, accept);
        truncateReply(recordStart + read);
        growReply(padding(m_insertAfter));
        if (!lengths.empty())
            lengths += ' ';
        lengths += std::to_string(responseEnd - chunkStart);
    }
    lengths += '\0';
    // The room is at least as large as any list: 11 bytes per frame cover every 32-bit length.
    prependReply(lengths);
}
