// The progress display of long jobs (database conversions at start-up): on standard error in the
// daemon.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class wxString;

namespace dvr {

// A progress display; the caller owns it and deletes it when the job is done, which closes the
// display. Used by the one thread that runs the job.
class ProgressIndicator {
public:
    virtual ~ProgressIndicator() = default;
    // Shows progress; value is the job's own measure.
    virtual void Update(int value) = 0;
    // Shows that the job is alive without a measure.
    virtual void Pulse() = 0;

    // A new display for a job: title and text name it.
    static ProgressIndicator* create(wxString const& title, wxString const& text);
};

} // namespace dvr

// The daemon's display on a stream (standard error): "[title] text [" at once, "=" for each change
// of value, a turning bar on Pulse ("\r", the prefix and one of "-/|\"), "]\n" at the end.
class ProgressIndicator_CLI : public dvr::ProgressIndicator {
public:
    ProgressIndicator_CLI(wxString const& title, wxString const& text, std::FILE* stream = stderr);
    ~ProgressIndicator_CLI() override;

    void Update(int value) override;
    void Pulse() override;

private:
    std::int32_t m_lastValue = 0;
    std::int32_t m_spinner = 0;
    std::string m_prefix;
    std::FILE* m_stream;
};
