// Outgoing mail: headers, messages with attachments, and the queued SMTP send that reports into the
// global settings.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dvr {

// The addressing of one mail: sender, recipients (addresses separated by commas) and subject.
struct EmailHeader {
    UString from;
    UString recipients;
    UString subject;
};

// One file attached to a mail: its name, its bytes (copied) and its MIME type.
class EmailAttachment {
public:
    EmailAttachment(UString name, void const* bytes, std::size_t length, UString mimeType);

    UString const& name() const { return m_name; }
    std::vector<std::uint8_t> const& bytes() const { return m_bytes; }
    UString const& mimeType() const { return m_mimeType; }

private:
    UString m_name;
    std::vector<std::uint8_t> m_bytes;
    UString m_mimeType;
};

// An outgoing mail: headers, a plain text body and its attachments, all owned by value; copyable,
// so that the sender can take its own copy. Used on one thread at a time.
class EmailMessage {
public:
    EmailMessage(EmailHeader header, UString text);

    // Appends the attachment; a message with attachments is generated as multipart/mixed.
    void addAttachment(EmailAttachment attachment);

    EmailHeader const& header() const { return m_header; }
    UString const& text() const { return m_text; }
    std::vector<EmailAttachment> const& attachments() const { return m_attachments; }

    // The whole mail in Internet message form (CRLF line ends): From, To, Subject (encoded when it is
    // not plain ASCII), Date, MIME headers, then the body as UTF-8 text in base64, or a
    // multipart/mixed body with the text first and each attachment in base64.
    std::string generate() const;

private:
    EmailHeader m_header;
    UString m_text;
    std::vector<EmailAttachment> m_attachments;
};

// The header of a mail sent by the recorder: the sender from the global setting "email_from", the
// given recipients or, when that text is empty, those of "email_defaultrcpt", and the subject.
// Without global settings the sender (and the default recipients) are empty.
EmailHeader generateDefaultEmailHeader(UString const& subject, UString const& recipients);

// Copies the message into a mail task and queues it on the core's task scheduler; returns at once.
// The task sends the mail to the server of the global settings ("email_smtpserver",
// "email_smtpserverport", "email_security", "email_username", "email_password") unless more than
// "email_max60s" mails went in the last minute or "email_max60min" in the last hour, and writes the
// outcome into "email_status". Answers false when there is no scheduler to take the task (the
// message is dropped and "email_status" says so).
bool sendEmail(EmailMessage const& message);

// Whether the mail transport was built with TLS (STARTTLS or SMTPS).
bool emailSupportsSSL();

} // namespace dvr
