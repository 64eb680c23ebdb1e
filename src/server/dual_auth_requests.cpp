// The two-person authorisation requests of the protocol.
#include "server/dual_auth_requests.h"

#include "runtime/login_state.h"
#include "tools/serializable_parameters.h"
#include "users/dual_authorizer.h"

#include <map>

namespace {

dvr::ServerRequestAdder const dualAuthorizeAdder("dualauthorize",
                                                 [](dvrServerThread* connection, std::string const& text) {
                                                     return new dvrServerRequest_dualauthorize(connection, text);
                                                 });
dvr::ServerRequestAdder const observeDualAuthAdder(
    "observedualauthstate", [](dvrServerThread* connection, std::string const& text) {
        return new dvrServerRequest_observedualauthstate(connection, text);
    });

// The parameter string behind the name and its one separator.
constexpr std::size_t parametersStart = 14;

// The values of the key; none for a missing key.
dvr::SerializableStringVector valuesOf(dvr::SerializableParameters const& parameters, char const* key)
{
    boost::optional<dvr::SerializableStringVector const&> const found =
        parameters.try_find(dvr::UString::fromASCII(key));
    return found ? *found : dvr::SerializableStringVector();
}

} // namespace

dvrServerRequest_dualauthorize::dvrServerRequest_dualauthorize(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    sendsEmptyReplies = true;
    dvr::SerializableParameters parameters;
    if (text.size() > parametersStart)
        parameters.deserialize(text.substr(parametersStart));
    bool const lock = parameters.hasKey(dvr::US("lock"));
    bool const unlock = parameters.hasKey(dvr::US("unlock"));
    dvr::UString const local; // the local recording store
    if (lock && !unlock) {
        dvr::DualAuthorizer::deauthorize();
        onAuth(local, std::nullopt);
        return;
    }
    if (unlock && !lock) {
        dvr::SerializableStringVector const names = valuesOf(parameters, "usernames");
        dvr::SerializableStringVector const passwords = valuesOf(parameters, "passwords");
        if (names.size() == 2 && passwords.size() == 2) {
            m_outstanding = dvr::DualAuthorizer::tryAuthorize(
                [this](dvr::UString const& source, boost::optional<dvr::UString> const& error) {
                    onAuth(source, error ? std::optional<dvr::UString>(*error) : std::nullopt);
                },
                local, names[0], passwords[0], names[1], passwords[1]);
            return;
        }
    }
    onAuth(local, dvr::US("Syntax error"));
}

void dvrServerRequest_dualauthorize::onAuth(dvr::UString const&, std::optional<dvr::UString> const& error)
{
    std::string result = "ok";
    if (error) {
        std::map<dvr::UString, dvr::SerializableStringVector> const entries = {
            {dvr::US("description"), dvr::SerializableStringVector(std::vector<dvr::UString>{*error})}};
        result = "error " + dvr::SerializableParameters(entries).serialize();
    }
    std::lock_guard lock(m_lock);
    m_result = std::move(result);
}

void dvrServerRequest_dualauthorize::process()
{
    resetReply();
    std::optional<std::string> result;
    {
        std::lock_guard lock(m_lock);
        result = m_result;
    }
    if (result)
        appendReply(std::string_view(result->c_str(), result->size() + 1));
}

dvrServerRequest_observedualauthstate::dvrServerRequest_observedualauthstate(dvrServerThread* connection,
                                                                             std::string const& text)
    : dvrServerRequest(connection, text)
{
    sendsEmptyReplies = true;
    dvr::LoginState::current().dualAuthorized.changed.connect(m_slot);
}

dvrServerRequest_observedualauthstate::~dvrServerRequest_observedualauthstate()
{
    m_slot.disconnectAll(dvr::WaitMode::Wait);
}

void dvrServerRequest_observedualauthstate::process()
{
    resetReply();
    // The mark is taken before the flag is read: a change that comes in between is answered now, and
    // its mark only brings one more answer with the same value.
    if (!m_changed.exchange(false))
        return;
    bool const granted = dvr::LoginState::current().dualAuthorized.getVal();
    appendReply(granted ? "dualauthorized=1" : "dualauthorized=0");
}
