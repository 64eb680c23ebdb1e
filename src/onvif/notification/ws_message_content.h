// Message-content filters: a wsnt:MessageContent expression and its dialects, which run the
// expression as an XPath 1.0 boolean over an event's payload.
#pragma once

#include "onvif/notification/ws_expression.h"
#include "onvif/notification/ws_notification_message.h"

// A message-content dialect; stateless, any thread.
class WSMessageContentDialect : public WSDialect {
public:
    // A new dialect for exactly the XPath 1.0 or the ONVIF ItemFilter URI, else null.
    static std::unique_ptr<WSMessageContentDialect> messageContentDialect(dvr::UString const& dialectUri);

    // Whether payload (not null) passes the expression, with the prefixes that bindings give the
    // payload's namespaces.
    virtual bool matches(WSNotificationMessage::Message const* payload, dvr::UString const& expression,
                         XMLNamespaces const& bindings) const = 0;
};

// The payload is written alone under a scratch root "AAABBBCCCCDDD" that declares, for each namespace
// the payload reports, the prefix the filter bound to it (none invented); the expression is true only
// when it evaluates to the boolean true there. Plain libxml2 XPath: no extension functions, and the
// document holds nothing but the payload.
class WSMessageContentXPathDialect : public WSMessageContentDialect {
public:
    static constexpr char dialectUri[] = "http://www.w3.org/TR/1999/REC-xpath-19991116";

    dvr::UString uri() const override { return dialectUri; }
    bool matches(WSNotificationMessage::Message const* payload, dvr::UString const& expression,
                 XMLNamespaces const& bindings) const override;
};

// The ONVIF item filter: XPath by another name.
class ONVIFMessageContentItemDialect : public WSMessageContentXPathDialect {
public:
    static constexpr char dialectUri[] = "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter";

    dvr::UString uri() const override { return dialectUri; }
};

// A wsnt:MessageContent filter expression.
class WSMessageContent : public WSExpression {
public:
    ~WSMessageContent() override;

    std::unique_ptr<WSDialect> toDialect(dvr::UString const& dialectUri) const override;
    // The dialect as a message-content dialect, or null; the expression keeps it.
    WSMessageContentDialect* dialect() const;
};
