// onvifRequest: one SOAP request of the ONVIF camera client, built by filling the placeholders of
// its type's stored template, signed with a WS-Security username token and posted over HTTP.
#pragma once

#include "network/fetch.h"
#include "onvif/onvif_response.h"
#include "text/ustring.h"

#include <string>

class dvrAbortChecker;

// Not copied: callers hold it on the stack or hand an allocated one over to a worker queue, which
// then owns it. One thread at a time.
class onvifRequest {
public:
    // The operations, with the values of the template catalogue. 0 and values above 33 select no
    // template.
    enum Type : int {
        NONE = 0,
        GET_DEVICE_INFORMATION = 1,
        GET_CAPABILITIES = 2,
        GET_PROFILES = 3,
        GET_STREAM_URI = 4,
        GET_SYSTEM_DATE_AND_TIME = 5,
        GET_VIDEO_ENCODER_CONFIGURATIONS = 6,
        GET_VIDEO_ENCODER_CONFIGURATION = 7,
        GET_VIDEO_ENCODER_CONFIGURATION_OPTIONS = 8,
        GET_VIDEO_ENCODER_CONFIGURATION_OPTIONS_FOR_PROFILE = 9,
        SET_VIDEO_ENCODER_CONFIGURATION = 10,
        GET_PTZ_CONFIGURATIONS = 11,
        GET_PTZ_CONFIGURATION = 12,
        GET_PTZ_STATUS = 13,
        ADD_PTZ_CONFIGURATION = 14,
        GET_PRESETS = 15,
        GOTO_PRESET = 16,
        SET_PRESET_WITH_TOKEN = 17,
        SET_PRESET = 18,
        CONTINUOUS_MOVE = 19,
        CONTINUOUS_MOVE_PAN_TILT = 20,
        CONTINUOUS_MOVE_ZOOM = 21,
        ABSOLUTE_MOVE = 22,
        RELATIVE_MOVE = 23,
        STOP_PAN_TILT = 24,
        STOP_ZOOM = 25,
        GET_RELAY_OUTPUTS = 26,
        SET_RELAY_OUTPUT_SETTINGS = 27,
        SET_RELAY_OUTPUT_STATE = 28,
        CREATE_PULL_POINT_SUBSCRIPTION = 29,
        UNSUBSCRIBE = 30,
        PULL_MESSAGES = 31,
        RENEW = 32,
        GET_ANALYTICS_MODULES = 33,
    };

    explicit onvifRequest(Type type);
    ~onvifRequest();
    onvifRequest(onvifRequest const&) = delete;
    onvifRequest& operator=(onvifRequest const&) = delete;

    dvr::UString const& getXml() const { return m_text; }
    Type getType() const { return m_type; }
    // A type with a template and a text.
    bool isOk() const;
    // Only a continuous move replaces a waiting request of its type in a worker queue.
    bool isReplaceable() const { return m_type == CONTINUOUS_MOVE; }
    // A post received a reply.
    bool isProcessed() const { return m_processed; }
    onvifResponse& getResponse() { return m_response; }
    onvifResponse const& getResponse() const { return m_response; }

    // Replaces every "[name]" of the text by the value with the five XML special characters written
    // as entities, so a value never changes the request's structure. Placeholders are case-sensitive;
    // one not in the text changes nothing.
    void setParameter(dvr::UString const& name, dvr::UString const& value);
    // Fills "[SECURITY]" with a whole "s:Header" holding the username token (user, password digest,
    // nonce, creation time = now in UTC plus clockOffset seconds). The password itself is never
    // written: only its digest.
    void setCredentials(dvr::UString const& user, dvr::UString const& password, int clockOffset);
    // The same for "[SECURITY_NO_HEADERS]" with the Security element alone.
    void setCredentialsNoHeaders(dvr::UString const& user, dvr::UString const& password, int clockOffset);
    // "[SUBID]" becomes the subscription id element; an empty id removes the placeholder.
    void setSubscriptionId(dvr::UString const& id);
    void setPullpointUnsubscribeAddress(dvr::UString const& address);
    void setPullpointRenewAddress(dvr::UString const& address);

    // POSTs the text (SOAP 1.2 content type, no HTTP authentication: the token is the credential) and
    // parses a non-empty reply into the response. False when no reply body came (connection failed,
    // aborted, empty or not UTF-8); the response and the processed flag then stay as they were. A
    // reply that is not XML, a fault or an error page still gives true: the paths find nothing.
    // A reply is kept up to the fetch helpers' bound; the transfer ends at the checker's abort (may
    // be null).
    bool post(dvr::UString const& url, dvrAbortChecker* checker);
    // The same within the limits of an exchange with a device that is not trusted yet.
    bool post(dvr::UString const& url, dvrAbortChecker* checker, dvr::FetchLimits const& limits);

    // The username token's parts for a given nonce text and creation time, as the credentials calls
    // write them; for tests and the token's own check.
    static dvr::UString securityPiece(dvr::UString const& piece, dvr::UString const& user, dvr::UString const& password,
                                      std::string const& nonceText, dvr::UString const& created);
    // The next nonce text of the process: two consecutive numbers of the process-wide counter.
    static std::string nextNonceText();

private:
    bool takeReply(dvr::UString const& reply);
    void fillPiece(dvr::UString const& placeholder, dvr::UString const& piece);
    void insertUsernameToken(dvr::UString const& piece, dvr::UString const& placeholder, dvr::UString const& user,
                             dvr::UString const& password, int clockOffset);

    dvr::UString m_text;
    Type m_type;
    onvifResponse m_response;
    bool m_processed = false;
};
