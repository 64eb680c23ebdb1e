// DualAuthResponseHandler: carries one "dualauthorize unlock" request to a linked remote recorder and
// turns its answer into the requester's callback.
#pragma once

#include "objects/response_handler.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/weak_shared_object.h"
#include "users/dual_authorizer.h"

#include <boost/optional/optional.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>

class dvrDualAuthRemote;

// Held by the client device while the request is in its request table and by the requester's handle
// while any copy of it lives. The answer arrives on the link's reading thread (getBuffer, then
// dataReceived) and calls the callback at most once; when the requester's last handle goes first, the
// request is deleted from the link and the callback dropped uncalled.
class DualAuthResponseHandler : public dvrResponseHandler {
public:
    // Sends "dualauthorize unlock" with both users' login names and passwords through the client.
    // Answers the requester's handle, or an empty handle (after calling the callback with "Connection
    // failed") when the client refuses the request.
    static dvr::RequestHandle createRequest(dvrSharedObject<dvrDualAuthRemote> const& client,
                                            dvr::DualAuthorizer::Callback callback, dvr::UString const& loginA,
                                            dvr::UString const& passwordA, dvr::UString const& loginB,
                                            dvr::UString const& passwordB);
    ~DualAuthResponseHandler() override;

    // Room for at least length bytes at the reply buffer's start.
    void* getBuffer(unsigned length, unsigned id) override;
    // Reads the reply in the buffer ("ok", or "error" and a parameter string with "description") and
    // calls the callback while it is armed.
    void dataReceived(void* data, unsigned length, unsigned id) override;
    // When no requester handle is left: withdraws the request and disarms the callback.
    void onHandle();

private:
    struct Nothing {};

    DualAuthResponseHandler(dvrSharedObject<dvrDualAuthRemote> const& client, dvr::UString source,
                            dvr::DualAuthorizer::Callback callback);
    void deliver(boost::optional<dvr::UString> const& error);

    dvrDynamicBuffer<char> m_reply{1024};
    dvrWeakSharedObject<dvrDualAuthRemote> m_client;
    dvr::UString m_source;
    dvr::MemberSlot<DualAuthResponseHandler> m_handleSlot{this, &DualAuthResponseHandler::onHandle};
    std::atomic<std::uint32_t> m_requestId{0};
    dvr::RequestHandler<Nothing> m_requests;
    std::recursive_mutex m_callbackLock; // guards m_callback
    boost::optional<dvr::DualAuthorizer::Callback> m_callback;
};
