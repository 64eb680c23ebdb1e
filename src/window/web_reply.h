// WebReply: the base of the replies a browser page sends the server, and the factory that makes one
// from a browser message by its "messagetype".
#pragma once

namespace Json {
class Value;
}

// Replies are built, read and deleted on the page's thread; they are deleted through this base.
class WebReply {
public:
    WebReply() = default;
    WebReply(WebReply const&) = default;
    WebReply& operator=(WebReply const&) = default;
    virtual ~WebReply();

    // The reply of a browser message, owned by the caller, or null: "messagetype" (read as text: a
    // missing member or null is empty, a number or a boolean its text) "window" exactly makes a
    // window reply (WebWindowReply::create); any other type, a "messagetype" that is an array or an
    // object, a message that is not an object, and a window reply whose members have types that
    // cannot be read give null.
    static WebReply* webReply(Json::Value const& message);
};
