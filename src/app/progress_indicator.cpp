// The progress display on standard error.
#include "app/progress_indicator.h"

#include <wx/string.h>

namespace dvr {

ProgressIndicator* ProgressIndicator::create(wxString const& title, wxString const& text)
{
    return new ProgressIndicator_CLI(title, text);
}

} // namespace dvr

ProgressIndicator_CLI::ProgressIndicator_CLI(wxString const& title, wxString const& text, std::FILE* stream)
    : m_prefix(wxString::Format("[%s] %s [", title, text).utf8_str()), m_stream(stream)
{
    std::fputs(m_prefix.c_str(), m_stream);
    std::fflush(m_stream);
}

ProgressIndicator_CLI::~ProgressIndicator_CLI()
{
    std::fputs("]\n", m_stream);
    std::fflush(m_stream);
}

void ProgressIndicator_CLI::Update(int value)
{
    if (value == m_lastValue)
        return;
    std::fputc('=', m_stream);
    std::fflush(m_stream);
    m_lastValue = value;
}

void ProgressIndicator_CLI::Pulse()
{
    static constexpr char spinner[] = {'-', '/', '|', '\\'};
    m_spinner = (m_spinner + 1) % 4;
    std::fprintf(m_stream, "\r%s%c", m_prefix.c_str(), spinner[m_spinner]);
    std::fflush(m_stream);
}
