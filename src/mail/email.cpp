// Outgoing mail: building the message text and sending it over SMTP from a task of the core's
// scheduler, within the per-minute and per-hour limits of the global settings.
#include "mail/email.h"

#include "mail/mail_services.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/task.h"
#include "runtime/task_scheduler.h"
#include "tools/base64.h"
#include "tools/clock.h"

#include <curl/curl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

namespace dvr {

namespace {

char const* const crlf = "\r\n";

// Base64 of the bytes in lines of at most 76 characters, each ended by CRLF.
std::string base64Lines(void const* data, std::size_t size)
{
    std::string const encoded = size == 0 ? std::string() : base64encode(data, static_cast<unsigned>(size));
    std::string lines;
    for (std::size_t offset = 0; offset < encoded.size(); offset += 76)
        lines.append(encoded, offset, 76).append(crlf);
    return lines;
}

bool isPlainHeaderText(std::string const& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
}

// A header value that may hold any character: as it stands when it is printable ASCII, otherwise as
// an encoded word of its UTF-8 bytes. Line breaks never reach the header.
std::string headerText(UString const& value)
{
    std::string text = value.getUTF8();
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (isPlainHeaderText(text))
        return text;
    return "=?UTF-8?B?" + base64encode(text.data(), static_cast<unsigned>(text.size())) + "?=";
}

// The date in the form of Internet mail, in UTC.
std::string mailDate(std::time_t time)
{
    static char const* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static char const* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday % 7],
                  parts.tm_mday, months[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    return text;
}

// The bare addresses of a comma-separated recipient list: blanks trimmed, the part inside "<" and ">"
// when a display name comes with it, empty entries left out.
std::vector<std::string> mailAddresses(UString const& list)
{
    std::vector<std::string> addresses;
    for (UString const& entry : list.split(',')) {
        UString address = entry.trim();
        std::size_t const open = address.find('<');
        if (open != UString::npos) {
            std::size_t const close = address.find('>', open);
            address = address.substr(open + 1, close == UString::npos ? UString::npos : close - open - 1).trim();
        }
        if (!address.empty())
            addresses.push_back(address.getUTF8());
    }
    return addresses;
}

std::string bracketed(std::string const& address)
{
    return "<" + address + ">";
}

// The settings a send reads, taken in one go.
struct ServerSettings {
    UString server;
    int port = 25;
    bool startTLS = false;
    UString userName;
    UString storedPassword;
    int maxPerMinute = 4;
    int maxPerHour = 60;
};

ServerSettings readServerSettings(dvrSettingSet const& settings)
{
    ServerSettings result;
    result.server = settings.getS("email_smtpserver").trim();
    result.port = settings.getI("email_smtpserverport");
    result.startTLS = settings.getS("email_security") == "STARTTLS";
    result.userName = settings.getS("email_username");
    result.storedPassword = settings.getS("email_password");
    result.maxPerMinute = settings.getI("email_max60s");
    result.maxPerHour = settings.getI("email_max60min");
    return result;
}

// The times (s) of the mails handed to a server in the last hour, oldest first; any thread.
std::mutex s_sentTimesLock;
std::deque<std::int64_t> s_sentTimes;

// Takes one place in the limits at now (s): false, taking none, when the last minute or the last hour
// is full already.
bool takeSendingPlace(std::int64_t now, int maxPerMinute, int maxPerHour, UString& refusal)
{
    std::lock_guard<std::mutex> const lock(s_sentTimesLock);
    while (!s_sentTimes.empty() && (s_sentTimes.front() <= now - 3600 || s_sentTimes.front() > now))
        s_sentTimes.pop_front();
    auto const lastMinute = std::count_if(s_sentTimes.begin(), s_sentTimes.end(),
                                          [now](std::int64_t time) { return time > now - 60; });
    if (lastMinute >= maxPerMinute) {
        refusal = UString::format("more than %d emails in one minute", maxPerMinute);
        return false;
    }
    if (static_cast<std::int64_t>(s_sentTimes.size()) >= maxPerHour) {
        refusal = UString::format("more than %d emails in one hour", maxPerHour);
        return false;
    }
    s_sentTimes.push_back(now);
    return true;
}

void writeStatus(UString const& status)
{
    if (dvrSettingSet* const settings = mailServices().mailSettings())
        settings->setSn("email_status", status);
}

struct Payload {
    std::string text;
    std::size_t offset = 0;
};

std::size_t readPayload(char* buffer, std::size_t size, std::size_t count, void* userData) noexcept
{
    auto* const payload = static_cast<Payload*>(userData);
    std::size_t const room = size * count;
    std::size_t const length = std::min(room, payload->text.size() - payload->offset);
    std::memcpy(buffer, payload->text.data() + payload->offset, length);
    payload->offset += length;
    return length;
}

// Sends the message with libcurl; empty on success, else the reason.
UString transmit(EmailMessage const& message, ServerSettings const& server, UString const& password)
{
    std::vector<std::string> const recipients = mailAddresses(message.header().recipients);
    if (recipients.empty())
        return "no recipients";
    std::vector<std::string> const senders = mailAddresses(message.header().from);

    CURL* const curl = curl_easy_init();
    if (curl == nullptr)
        return "the mail transport could not be started";
    char errorText[CURL_ERROR_SIZE] = {};
    Payload payload{message.generate(), 0};
    curl_slist* recipientList = nullptr;
    for (std::string const& address : recipients)
        recipientList = curl_slist_append(recipientList, bracketed(address).c_str());

    // Port 465 speaks TLS from the first byte; every other port starts in plain text.
    bool const implicitTLS = server.port == 465 && emailSupportsSSL();
    std::string const url =
        std::string(implicitTLS ? "smtps://" : "smtp://") + server.server.getUTF8() + ":" + std::to_string(server.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    if (server.startTLS)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!server.userName.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, server.userName.getUTF8().c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.getUTF8().c_str());
    }
    std::string const sender = senders.empty() ? std::string() : bracketed(senders.front());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipientList);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);

    CURLcode const result = curl_easy_perform(curl);
    curl_slist_free_all(recipientList);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return UString();
    return UString::fromUTF8(errorText[0] != 0 ? std::string(errorText) : std::string(curl_easy_strerror(result)));
}

// The queued send of one mail; owns its copy of the message.
class EmailSendTask : public Task {
public:
    explicit EmailSendTask(EmailMessage message) : Task(0), m_message(std::move(message)) {}

    void execute() override
    {
        try {
            send();
        } catch (std::exception const& error) {
            wxLogError("Email: %s", error.what());
        }
    }

private:
    void send()
    {
        dvrSettingSet* const settings = mailServices().mailSettings();
        std::string const when = mailDate(dvrTime::now().secs());
        if (settings == nullptr) {
            wxLogError("Email not sent: there are no mail settings.");
            return;
        }
        ServerSettings const server = readServerSettings(*settings);
        if (server.server.empty()) {
            writeStatus(UString::format("%s: not sent, no outgoing mail server is set.", when));
            return;
        }
        std::optional<UString> const password = decryptMailPassword(server.storedPassword);
        if (!password) {
            writeStatus(UString::format("%s: not sent, the SMTP password cannot be read.", when));
            return;
        }
        UString refusal;
        if (!takeSendingPlace(dvrTime::now().secs(), server.maxPerMinute, server.maxPerHour, refusal)) {
            writeStatus(UString::format("%s: not sent, %s.", when, refusal));
            return;
        }
        UString const failure = transmit(m_message, server, *password);
        if (failure.empty()) {
            writeStatus(UString::format("%s: sent to %s.", when, m_message.header().recipients));
        } else {
            wxLogError("Email to %s could not be sent: %s", m_message.header().recipients.getWX(), failure.getWX());
            writeStatus(UString::format("%s: sending failed, %s", when, failure));
        }
    }

    EmailMessage m_message;
};

} // namespace

EmailAttachment::EmailAttachment(UString name, void const* bytes, std::size_t length, UString mimeType)
    : m_name(std::move(name)), m_mimeType(std::move(mimeType))
{
    if (bytes != nullptr && length > 0) {
        auto const* const first = static_cast<std::uint8_t const*>(bytes);
        m_bytes.assign(first, first + length);
    }
}

EmailMessage::EmailMessage(EmailHeader header, UString text) : m_header(std::move(header)), m_text(std::move(text))
{
}

void EmailMessage::addAttachment(EmailAttachment attachment)
{
    m_attachments.push_back(std::move(attachment));
}

std::string EmailMessage::generate() const
{
    std::string mail;
    mail += "From: " + headerText(m_header.from) + crlf;
    mail += "To: " + headerText(m_header.recipients) + crlf;
    mail += "Subject: " + headerText(m_header.subject) + crlf;
    mail += "Date: " + mailDate(dvrTime::now().secs()) + crlf;
    mail += std::string("MIME-Version: 1.0") + crlf;

    std::string const textPart = std::string("Content-Type: text/plain; charset=UTF-8") + crlf +
                                 "Content-Transfer-Encoding: base64" + crlf + crlf +
                                 base64Lines(m_text.getUTF8().data(), m_text.size());
    if (m_attachments.empty())
        return mail + textPart;

    // The boundary holds "=_", which base64 lines and plain headers never contain.
    std::string const boundary = "=_vorelt_part_boundary_" + std::to_string(dvrTime::now().toMilliSeconds());
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + crlf + crlf;
    mail += "--" + boundary + crlf + textPart;
    for (EmailAttachment const& attachment : m_attachments) {
        std::string const name = headerText(attachment.name());
        mail += "--" + boundary + crlf;
        mail += "Content-Type: " + headerText(attachment.mimeType()) + "; name=\"" + name + "\"" + crlf;
        mail += std::string("Content-Transfer-Encoding: base64") + crlf;
        mail += "Content-Disposition: attachment; filename=\"" + name + "\"" + crlf + crlf;
        mail += base64Lines(attachment.bytes().data(), attachment.bytes().size());
    }
    mail += "--" + boundary + "--" + crlf;
    return mail;
}

EmailHeader generateDefaultEmailHeader(UString const& subject, UString const& recipients)
{
    EmailHeader header;
    header.subject = subject;
    header.recipients = recipients;
    if (dvrSettingSet const* const settings = mailServices().mailSettings()) {
        header.from = settings->getS("email_from");
        if (recipients.empty())
            header.recipients = settings->getS("email_defaultrcpt");
    }
    return header;
}

bool sendEmail(EmailMessage const& message)
{
    TaskScheduler* const scheduler = coreServices().taskScheduler();
    if (scheduler == nullptr) {
        writeStatus("Not sent: the recorder is not ready to send emails.");
        return false;
    }
    auto* const task = new EmailSendTask(message);
    if (!scheduler->pushTask(task)) {
        delete task;
        writeStatus("Not sent: the recorder is not ready to send emails.");
        return false;
    }
    return true;
}

bool emailSupportsSSL()
{
    curl_version_info_data const* const info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && (info->features & CURL_VERSION_SSL) != 0;
}

} // namespace dvr
