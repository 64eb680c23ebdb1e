// One bookmark and its file.
#include "playback/bookmark.h"

#include "playback/bookmark_file.h"

#include <wx/log.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

std::filesystem::path fileIn(dvr::UString const& folder, dvr::UString const& textForm)
{
    return std::filesystem::path(folder.getUTF8()) / dvr::bookmark_file::nameOf(textForm);
}

} // namespace

dvrBookmark::dvrBookmark() : m_time(dvrTime::now())
{
}

dvrBookmark::dvrBookmark(dvrTime const& time, dvr::UString const& description)
    : m_time(time), m_description(description)
{
}

dvrBookmark::dvrBookmark(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    std::size_t const colon = bytes.find(':');
    if (colon == std::string::npos)
        return;
    m_time = dvrTime(static_cast<std::int32_t>(dvr::bookmark_file::readNumber(bytes.substr(0, colon))),
                     static_cast<std::uint16_t>(dvr::bookmark_file::readNumber(bytes.substr(colon + 1))));
}

dvr::UString dvrBookmark::getString() const
{
    return dvr::UString::fromASCII(std::to_string(m_time.secs()) + "_" + std::to_string(m_time.ms_part()));
}

// The new text goes to a hidden file beside the target (the folder reader skips names that begin with
// ".") and is renamed over it, so a crash leaves the former file or the new one, never half of one.
bool dvrBookmark::saveFile(dvr::UString const& folder) const
{
    namespace fs = std::filesystem;
    dvr::UString const textForm = getString();
    fs::path const target = fileIn(folder, textForm);
    fs::path const temporary = fs::path(folder.getUTF8()) / ("." + dvr::bookmark_file::nameOf(textForm) + ".tmp");
    std::string const bytes = dvr::bookmark_file::encodeText(m_description);
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        written = static_cast<bool>(out);
    }
    std::error_code error;
    if (written) {
        fs::rename(temporary, target, error);
        if (!error)
            return true;
    }
    fs::remove(temporary, error);
    wxLogWarning("Bookmark file %s could not be written; the bookmark is kept until the recorder stops.",
                 wxString::FromUTF8(target.string()));
    return false;
}

void dvrBookmark::removeFile(dvr::UString const& folder) const
{
    std::error_code error;
    std::filesystem::remove(fileIn(folder, getString()), error);
}
