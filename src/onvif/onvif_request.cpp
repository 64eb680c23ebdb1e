// Filling, signing and posting ONVIF requests.
#include "onvif/onvif_request.h"

#include "network/fetch.h"
#include "onvif/onvif_templates.h"
#include "tools/base64.h"
#include "tools/random.h"
#include "tools/time.h"
#include "xml/ws_security.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

namespace {

// The process-wide nonce counter; 0 until the first request starts it from the random generator.
std::atomic<std::int32_t> runningNonce{0};

// One pass over the input, so the "&" of an entity just written is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Going byte by byte cannot split a UTF-8 character, because the five
// specials are ASCII and the bytes of longer sequences are all above 127.
std::string escapeXml(std::string const& value)
{
    std::string out;
    out.reserve(value.size());
    for (char const c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

dvr::UString escaped(dvr::UString const& value)
{
    return dvr::UString::fromUTF8(escapeXml(value.getUTF8()));
}

dvr::UString placeholder(dvr::UString const& name)
{
    return dvr::UString::fromUTF8("[" + name.getUTF8() + "]");
}

// Now in UTC plus the camera's clock offset, to the second, with a literal "Z".
dvr::UString createdTime(int clockOffset)
{
    // The offset is added to the seconds before they are split into fields, so it carries over:
    // 23:30:00 with an offset of 3600 becomes 00:30:00 of the next day.
    std::time_t const seconds = static_cast<std::time_t>(dvrTime::now().secs()) + clockOffset;
    std::tm fields{};
    // gmtime_r fills the caller's own struct, so requests built on several threads do not share a
    // result buffer.
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return dvr::UString::fromUTF8(text);
}

} // namespace

onvifRequest::onvifRequest(Type type) : m_text(onvif::requestTemplate(type)), m_type(type) {}

onvifRequest::~onvifRequest() = default;

bool onvifRequest::isOk() const
{
    return m_type != NONE && !m_text.empty();
}

// Filling uses up the placeholder, so a second call for the same name normally finds nothing to
// replace and the first value stays.
void onvifRequest::setParameter(dvr::UString const& name, dvr::UString const& value)
{
    m_text = m_text.replaceAllCopy(placeholder(name), escaped(value));
}

// Unlike setParameter this inserts the piece as markup, unescaped. Callers must have escaped the
// values inside it already.
void onvifRequest::fillPiece(dvr::UString const& name, dvr::UString const& piece)
{
    m_text = m_text.replaceAllCopy(placeholder(name), piece);
}

std::string onvifRequest::nextNonceText()
{
    // Lock-free step of the shared counter. When another thread got in first, or the weak exchange
    // fails for no reason, current is reloaded with the stored value and the loop computes next
    // again, so two threads do not take the same step.
    std::int32_t current = runningNonce.load();
    std::int32_t next = 0;
    do {
        // Started once from the shared generator; 0 marks "not started", so a start value is never 0.
        std::int32_t const base = current != 0 ? current : static_cast<std::int32_t>(dvr::Random::get(1, 0x7fffffff));
        // Added as unsigned because signed overflow is undefined: 2147483647 steps to -2147483648.
        // A step from -1 stores 0, and the next call then draws a new start.
        next = static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + 1u);
        if (runningNonce.compare_exchange_weak(current, next)) {
            std::int32_t const second = static_cast<std::int32_t>(static_cast<std::uint32_t>(next) + 1u);
            // A stored 41 becomes 42 and gives "4243"; the following call gives "4344". The
            // counter moves by one per call, so neighbouring texts share a number but differ as a
            // whole.
            return std::to_string(next) + std::to_string(second);
        }
    } while (true);
}

dvr::UString onvifRequest::securityPiece(dvr::UString const& piece, dvr::UString const& user,
                                         dvr::UString const& password, std::string const& nonceText,
                                         dvr::UString const& created)
{
    // The same nonce and creation time go into the digest and into the piece; the receiver
    // recomputes the digest from what it reads, so a difference between the two would make the
    // token fail.
    dvr::UString const nonce64 =
        dvr::UString::fromUTF8(dvr::base64encode(nonceText.data(), static_cast<unsigned>(nonceText.size())));
    // The token profile's digest: SHA-1 over the raw nonce, the creation time and the password.
    dvr::UString const digest = WSSecurityUsernameToken::toDigest(password, nonce64, created);
    // The user name is free text and is escaped for the XML. The digest above takes the password
    // as it is, since escaping it would change the hash.
    dvr::UString filled = piece.replaceAllCopy(dvr::US("[USERNAME]"), escaped(user));
    filled = filled.replaceAllCopy(dvr::US("[CREATED]"), created);
    filled = filled.replaceAllCopy(dvr::US("[NONCE]"), nonce64);
    return filled.replaceAllCopy(dvr::US("[PASSWORD]"), digest);
}

void onvifRequest::insertUsernameToken(dvr::UString const& piece, dvr::UString const& name, dvr::UString const& user,
                                       dvr::UString const& password, int clockOffset)
{
    // A template without the placeholder stays as it is, and takes no nonce.
    if (m_text.getUTF8().find(placeholder(name).getUTF8()) == std::string::npos)
        return;
    // Nonce and time are taken at this moment, so credentials are best set shortly before the
    // post: the creation time does not move on while a request waits.
    fillPiece(name, securityPiece(piece, user, password, nextNonceText(), createdTime(clockOffset)));
}

void onvifRequest::setCredentials(dvr::UString const& user, dvr::UString const& password, int clockOffset)
{
    insertUsernameToken(onvif::securityHeaderTemplate, dvr::US("SECURITY"), user, password, clockOffset);
}

void onvifRequest::setCredentialsNoHeaders(dvr::UString const& user, dvr::UString const& password, int clockOffset)
{
    insertUsernameToken(onvif::securityTemplate, dvr::US("SECURITY_NO_HEADERS"), user, password, clockOffset);
}

void onvifRequest::setSubscriptionId(dvr::UString const& id)
{
    // The empty case needs its own branch: without it an id element with no content would be
    // written instead of nothing.
    if (id.empty()) {
        fillPiece(dvr::US("SUBID"), dvr::UString());
        return;
    }
    fillPiece(dvr::US("SUBID"), onvif::subscriptionIdTemplate.replaceAllCopy(dvr::US("[SID]"), escaped(id)));
}

void onvifRequest::setPullpointUnsubscribeAddress(dvr::UString const& address)
{
    // The address is escaped here and fillPiece adds nothing more, so it is escaped exactly once:
    // "?a=1&b=2" is written as "?a=1&amp;b=2".
    fillPiece(dvr::US("EVTUNSUB"), onvif::unsubscribeAddressingTemplate.replaceAllCopy(dvr::US("[ADDRESS]"), escaped(address)));
}

void onvifRequest::setPullpointRenewAddress(dvr::UString const& address)
{
    fillPiece(dvr::US("EVTRENEW"), onvif::renewAddressingTemplate.replaceAllCopy(dvr::US("[ADDRESS]"), escaped(address)));
}

bool onvifRequest::post(dvr::UString const& url, dvrAbortChecker* checker)
{
    return takeReply(fetchUrlWithPost(url, m_text, checker, dvr::UString(), dvr::UString()));
}

bool onvifRequest::post(dvr::UString const& url, dvrAbortChecker* checker, dvr::FetchLimits const& limits)
{
    return takeReply(fetchUrlWithPost(url, m_text, checker, dvr::UString(), dvr::UString(), limits));
}

bool onvifRequest::takeReply(dvr::UString const& reply)
{
    if (reply.empty())
        return false;
    // The parse result is dropped on purpose: true means that a reply came, not that it could be
    // read. After a failed parse the response keeps the tree it had before.
    static_cast<void>(m_response.parseStringToCleanXml(reply));
    m_processed = true;
    return true;
}
