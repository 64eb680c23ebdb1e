// dvr::EmailMessage and dvr::EmailAttachment: one outgoing mail, its text body and attached files,
// and the whole mail text as it goes to the SMTP server.
#pragma once

#include "mail/email_message_headers.h"
#include "text/ustring.h"

#include <cstdint>
#include <vector>

namespace dvr {

// One attached file: its name (escaped by escapeFilename when made), a copy of its bytes and its MIME
// type. A value type.
class EmailAttachment {
public:
    EmailAttachment(UString const& name, void const* data, std::uint32_t size, UString mimeType);

    // The part's lines: Content-Type with the name, base64 transfer encoding, the disposition with the
    // file name, an empty line and the base64 text in lines of 76 characters (the last one 1 to 76;
    // empty data gives one empty line), each ended by CR LF. Name and type are written as they stand.
    UString generate() const;

    UString const& name() const { return m_name; }
    std::vector<std::uint8_t> const& bytes() const { return m_bytes; }
    UString const& mimeType() const { return m_mimeType; }

private:
    UString m_name;
    std::vector<std::uint8_t> m_bytes;
    UString m_mimeType;
};

// One mail: its header set, a plain-text body and the attachments in the order added. A value type
// (a copy is deep); one thread at a time.
class EmailMessage {
public:
    EmailMessage(EmailMessageHeaders headers, UString body);

    void setBody(UString body) { m_body = std::move(body); }
    void addAttachment(EmailAttachment const& attachment) { m_attachments.push_back(attachment); }

    // The whole mail text. Without attachments: the header block, an empty line and the body as it
    // stands (no CR LF added). With attachments: a multipart/mixed mail with the boundary
    // "boundary1984", the text part only when the body is not empty, then each attachment's part and
    // the closing delimiter without a line end after it. Only the Message-ID differs between calls.
    UString generate() const;

    EmailMessageHeaders const& getHeaders() const { return m_headers; }
    UString const& text() const { return m_body; }
    std::vector<EmailAttachment> const& attachments() const { return m_attachments; }

private:
    EmailMessageHeaders m_headers;
    UString m_body;
    std::vector<EmailAttachment> m_attachments;
};

// The base64 text of the bytes cut into lines of 76 characters, each ended by CR LF: a text of 76 or
// fewer characters is one line, an empty one an empty line.
std::string base64Lines(void const* data, std::uint32_t size);

} // namespace dvr
