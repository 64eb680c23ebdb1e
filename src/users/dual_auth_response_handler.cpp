// The remote request of two-person authorisation and the reading of its answer.
#include "users/dual_auth_response_handler.h"

#include "objects/object.h"
#include "tools/serializable_parameters.h"
#include "users/dual_auth_remote.h"

#include <cstring>
#include <string>
#include <utility>

// Sends one request to a remote recorder and passes the answer to a callback. createRequest hands
// the handler to the client and then ties it to a request handle for the requester. Replies come
// in through getBuffer and dataReceived, which sorts them into success or an error text. When
// m_requests reports a change and no handle is left, onHandle withdraws the request and clears the
// callback, with m_callbackLock keeping that apart from a delivery on another thread.
DualAuthResponseHandler::DualAuthResponseHandler(dvrSharedObject<dvrDualAuthRemote> const& client, dvr::UString source,
                                                 dvr::DualAuthorizer::Callback callback)
    : m_client(client), m_source(std::move(source)), m_callback(std::move(callback))
{
    m_requests.changed.connect(m_handleSlot);
}

DualAuthResponseHandler::~DualAuthResponseHandler()
{
    // An onHandle still running on another thread has to finish before the members it uses are
    // destroyed.
    m_handleSlot.disconnectAll(dvr::WaitMode::Wait);
}

dvr::RequestHandle DualAuthResponseHandler::createRequest(dvrSharedObject<dvrDualAuthRemote> const& client,
                                                          dvr::DualAuthorizer::Callback callback,
                                                          dvr::UString const& loginA, dvr::UString const& passwordA,
                                                          dvr::UString const& loginB, dvr::UString const& passwordB)
{
    auto const* device = dynamic_cast<dvrObject const*>(client.operator->());
    dvr::UString const source = device != nullptr ? device->getName() : dvr::UString();
    // The callback is copied, not moved, because the refusal path below still has to call it.
    dvrSharedObject<DualAuthResponseHandler> const handler(new DualAuthResponseHandler(client, source, callback));

    dvr::SerializableParameters parameters;
    // The two lists are matched by position: the first password belongs to the first user name.
    dvr::SerializableStringVector& usernames = parameters[dvr::US("usernames")];
    usernames.push_back(loginA);
    usernames.push_back(loginB);
    dvr::SerializableStringVector& passwords = parameters[dvr::US("passwords")];
    passwords.push_back(passwordA);
    passwords.push_back(passwordB);
    dvr::UString const request =
        dvr::UString::format(dvr::US("dualauthorize unlock %s"), dvr::UString::fromUTF8(parameters.serialize()));
    std::uint32_t const id = client->processRequest(handler, request, -1, true);
    if (id == 0) {
        // Refused although the link was connected a moment ago: told like every other failed attempt.
        if (callback)
            callback(source, dvr::US("Connection failed"));
        return {};
    }
    // The id is stored before a requester handle exists, since onHandle needs it to withdraw the
    // request once the last handle goes.
    handler->m_requestId = id;
    dvr::RequestHandle handle = handler->m_requests.request(nullptr);
    handle.addPayload(handler);
    return handle;
}

void* DualAuthResponseHandler::getBuffer(unsigned length, unsigned)
{
    m_reply.reserve(length + 1);
    return m_reply.getBuffer();
}

void DualAuthResponseHandler::dataReceived(void* data, unsigned length, unsigned)
{
    std::string reply;
    if (data != nullptr)
        reply.assign(static_cast<char const*>(data), length);
    // Cuts the reply at its first zero byte, so three received bytes "ok\0" become "ok" and match
    // below.
    reply.resize(std::strlen(reply.c_str()));
    std::string::size_type const space = reply.find(' ');
    // Without a space, find answers npos and substr takes the whole reply, which is how a bare
    // "ok" is read.
    std::string const word = reply.substr(0, space);

    // Failure is the starting value, so an unknown word, "error" without parameters, unreadable
    // parameters or a description that is not exactly one value all end as "Protocol error".
    boost::optional<dvr::UString> error = dvr::US("Protocol error");
    if (word == "ok") {
        error = boost::none;
    } else if (word == "error" && space != std::string::npos) {
        dvr::SerializableParameters parameters;
        if (parameters.deserialize(reply.substr(space + 1))) {
            if (auto const description = parameters.try_find(dvr::US("description")))
                if (description->size() == 1)
                    error = description->front();
        }
    }
    deliver(error);
}

void DualAuthResponseHandler::deliver(boost::optional<dvr::UString> const& error)
{
    // The lock is held while the callback runs, so an onHandle on another thread waits for it to
    // return, and no delivery can start a callback after that has cleared it.
    std::lock_guard lock(m_callbackLock);
    if (m_callback && *m_callback)
        (*m_callback)(m_source, error);
}

void DualAuthResponseHandler::onHandle()
{
    // The signal reports a change, not an end, so nothing is done while a request is still held.
    if (!m_requests.empty())
        return;
    // Taking the id and setting it to 0 in one step lets only one call withdraw the request; 0
    // means there is nothing to withdraw.
    if (std::uint32_t const id = m_requestId.exchange(0)) {
        if (dvrSharedObject<dvrDualAuthRemote> const client = m_client.get())
            client->deleteRequests(id);
    }
    std::lock_guard lock(m_callbackLock);
    m_callback = boost::none;
}
