// The SMTP sending task: the live-task bound, the two sliding-window limits and the libcurl transfer.
#include "mail/send_email.h"

#include "mail/mail_services.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/task_scheduler.h"
#include "tools/time.h"

#include <curl/curl.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

// Sends queued mails by SMTP on scheduler workers. sendEmail wraps the mail in a task, enters it
// into the live list and pushes it; a worker then runs execute(), which calls send(). There the
// abort flag, the two limits, the recipients and the password are checked in turn before libcurl
// transfers the text. The live list and the sending times are shared between threads, each under
// its own lock. Outcomes reach the user through the "email_status" setting.
std::deque<EmailTask*> EmailTask::s_activeInstances;
std::mutex EmailTask::s_activeInstancesCS;

namespace {

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

// Without mail settings there is nowhere to store the status, and it is dropped.
void writeStatus(dvr::UString const& status)
{
    if (dvrSettingSet* const settings = dvr::mailServices().mailSettings())
        settings->setSn("email_status", status);
}

// The sending times of each window length, process-wide and in memory only.
std::mutex s_limiterLock;
// Keyed by window length in seconds. A multiset, because several mails can go within one second
// and each must count.
std::map<int, std::multiset<std::int64_t>> s_limiters; // guarded by s_limiterLock

// Asked by libcurl about once a second and on every block: a non-zero answer ends the transfer.
int progressAbort(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // An exception must not travel through libcurl's C frames, so a failing check is turned into a
    // request to stop.
    try {
        return static_cast<dvrAbortChecker*>(data)->checkForAbort() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

// The recipients of the To value, split at commas and trimmed; empty pieces are left out, since an
// empty RCPT TO would be refused or, worse, taken by the server.
std::vector<std::string> splitRecipients(dvr::UString const& to)
{
    std::vector<std::string> recipients;
    for (dvr::UString const& piece : to.split(',')) {
        std::string text = piece.getUTF8();
        // strchr also finds the terminating zero of its string, so without the test for 0 a NUL
        // character would count as a blank.
        auto const isBlank = [](char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != 0; };
        while (!text.empty() && isBlank(text.back()))
            text.pop_back();
        std::size_t const first = std::find_if_not(text.begin(), text.end(), isBlank) - text.begin();
        text.erase(0, first);
        if (!text.empty())
            recipients.push_back(std::move(text));
    }
    return recipients;
}

} // namespace

std::string generateSMTPURL(dvr::UString const& host, int port)
{
    return std::string(port == 465 ? "smtps://" : "smtp://") + host.getUTF8() + ":" + std::to_string(port);
}

std::size_t curlReadFunc(char* buffer, std::size_t size, std::size_t count, void* userData)
{
    auto* const text = static_cast<std::string*>(userData);
    if (text == nullptr)
        return 0;
    // libcurl calls again until it gets 0: with 10 bytes left and room for 4, the calls return 4,
    // 4, 2 and then 0.
    std::size_t const length = std::min(text->size(), size * count);
    std::memcpy(buffer, text->data(), length);
    text->erase(0, length);
    return length;
}

bool doCheckAndUpdateLimiter(std::multiset<std::int64_t>& times, std::int64_t now, int windowSeconds, int maxCount)
{
    // With now = 1000 and a window of 60, a time of 940 is dropped and 941 still counts.
    times.erase(times.begin(), times.upper_bound(now - windowSeconds));
    // A negative maxCount means no limit, though the time is still recorded below; 0 refuses every
    // mail. A refused mail is not recorded, so repeated attempts do not prolong the block.
    if (maxCount >= 0 && times.size() >= static_cast<std::size_t>(maxCount))
        return true;
    times.insert(now);
    return false;
}

bool checkAndUpdateLimiter(int windowSeconds, int maxCount)
{
    // Held over both the test and the insert, so two workers cannot both take the last place in a
    // window.
    std::lock_guard const lock(s_limiterLock);
    std::int64_t const now = dvrTime::now().secs();
    bool const refused = doCheckAndUpdateLimiter(s_limiters[windowSeconds], now, windowSeconds, maxCount);
    if (refused) {
        int const minutes = windowSeconds / 60;
        wxLogWarning(wxGetTranslation("Too many (%d) emails sent within %d minute; sending cancelled.",
                                      "Too many (%d) emails sent within %d minutes; sending cancelled.",
                                      static_cast<unsigned>(minutes)),
                     maxCount, minutes);
    }
    return refused;
}

void resetEmailLimiters()
{
    std::lock_guard const lock(s_limiterLock);
    s_limiters.clear();
}

EmailTask::EmailTask(dvr::EmailMessage message) : dvr::Task(0), m_message(std::move(message))
{
}

EmailTask::~EmailTask()
{
    std::lock_guard const lock(s_activeInstancesCS);
    // The task may be gone from the list already, when enlist() pushed it out as the oldest; then
    // nothing is erased.
    auto const found = std::find(s_activeInstances.begin(), s_activeInstances.end(), this);
    if (found != s_activeInstances.end())
        s_activeInstances.erase(found);
}

void EmailTask::enlist()
{
    // The destructor takes the same lock, so the oldest task cannot disappear while it is being
    // aborted. With tasks 1 to 6 live, adding a seventh aborts 1 and leaves 2 to 7.
    std::lock_guard const lock(s_activeInstancesCS);
    if (s_activeInstances.size() >= dvr::maxLiveEmailTasks) {
        s_activeInstances.front()->abort();
        s_activeInstances.pop_front();
    }
    s_activeInstances.push_back(this);
}

void EmailTask::execute()
{
    try {
        send();
    } catch (std::exception const& error) {
        wxLogError("Email: %s", error.what());
    }
}

void EmailTask::send()
{
    if (checkForAbort())
        return;
    dvrSettingSet* const settings = dvr::mailServices().mailSettings();
    if (settings == nullptr)
        return;
    // The minute window counts this mail before the hour window is asked.
    if (checkAndUpdateLimiter(60, settings->getI("email_max60s")))
        return;
    // Asked second, so a mail refused by the minute window takes no place in the hour window.
    if (checkAndUpdateLimiter(3600, settings->getI("email_max60min")))
        return;

    std::vector<std::string> const recipients = splitRecipients(m_message.getHeaders().getRecipients());
    if (recipients.empty()) {
        writeStatus(tr("Not sent: the mail has no recipients."));
        return;
    }
    // No value means the stored password could not be read; an empty one is valid and leaves the
    // password option unset below.
    std::optional<dvr::UString> const password = dvr::decryptMailPassword(settings->getS("email_password"));
    if (!password) {
        writeStatus(tr("Not sent: the SMTP password cannot be read."));
        return;
    }
    CURL* const curl = curl_easy_init();
    if (curl == nullptr) {
        writeStatus(tr("Not sent: the mail transport could not be started."));
        return;
    }
    std::string const userName = settings->getS("email_username").getUTF8();
    std::string const url = generateSMTPURL(settings->getS("email_smtpserver"), settings->getI("email_smtpserverport"));
    std::string const sender = m_message.getHeaders().getSender().getUTF8();
    if (!userName.empty())
        curl_easy_setopt(curl, CURLOPT_USERNAME, userName.c_str());
    // The temporary string is enough here, since libcurl copies string options when they are set.
    if (!password->empty())
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password->getUTF8().c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // CURLUSESSL_ALL makes the transfer fail when the connection cannot be upgraded to TLS,
    // instead of going on in plain text.
    if (settings->getS("email_security") == dvr::US("STARTTLS"))
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
    curl_slist* list = nullptr;
    for (std::string const& recipient : recipients)
        list = curl_slist_append(list, recipient.c_str());
    // libcurl keeps only pointers to this string and to the recipient list, so both must live
    // until curl_easy_perform returns. curlReadFunc empties the string as it sends.
    std::string text = m_message.generate().getUTF8();
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &curlReadFunc);
    curl_easy_setopt(curl, CURLOPT_READDATA, &text);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters because this runs on a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, dvr::emailConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, dvr::emailTransferTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progressAbort);
    // The cast must name the type that progressAbort casts back to: with several base classes, the
    // address of this base can differ from that of the task.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<dvrAbortChecker*>(this));
    // The progress callback is called only when this is 0; without it an abort would not stop a
    // running transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode const result = curl_easy_perform(curl);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    writeStatus(result == CURLE_OK ? tr("Mail sent") : dvr::UString::fromUTF8(curl_easy_strerror(result)));
}

namespace dvr {

void sendEmail(EmailMessage const& message)
{
    TaskScheduler* const scheduler = coreServices().taskScheduler();
    if (scheduler == nullptr) {
        writeStatus(tr("Not sent: the recorder is not ready to send emails."));
        return;
    }
    auto* const task = new EmailTask(message);
    // Must come before pushTask: once queued, the task may run and be deleted at any moment, and
    // the list could then receive a dead pointer.
    task->enlist();
    if (!scheduler->pushTask(task)) {
        // A refused task still belongs to this function; its destructor also takes it off the live
        // list.
        delete task;
        writeStatus(tr("Not sent: the recorder is not ready to send emails."));
    }
}

bool emailSupportsSSL()
{
    curl_version_info_data const* const info = curl_version_info(CURLVERSION_FOURTH);
    return info != nullptr && (info->features & CURL_VERSION_SSL) != 0;
}

} // namespace dvr
