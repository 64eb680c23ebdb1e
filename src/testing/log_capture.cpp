// A framework log target that keeps messages for tests to inspect.
#include "testing/log_capture.h"

#include <wx/log.h>

#include <mutex>

namespace dvr::testing {

class LogCapture::Target : public wxLog {
public:
    std::vector<Message> messages() const
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

protected:
    void DoLogRecord(wxLogLevel level, wxString const& msg, wxLogRecordInfo const&) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({level, std::string(msg.utf8_str())});
    }

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

LogCapture::LogCapture() : target_(new Target)
{
    previous_ = wxLog::SetActiveTarget(target_);
}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(previous_);
    delete target_;
}

std::vector<LogCapture::Message> LogCapture::messages() const
{
    return target_->messages();
}

bool LogCapture::contains(std::string const& text) const
{
    for (Message const& message : target_->messages())
        if (message.text.find(text) != std::string::npos)
            return true;
    return false;
}

void LogCapture::clear()
{
    target_->clear();
}

} // namespace dvr::testing
