// Reading byte ranges of files through the framework's file object.
#include "text/file_reading.h"

#include "text/ustring.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <vector>

namespace dvr {

std::string readFile(UString const& path, int offset, int length)
{
    wxString const name = path.getWX();
    if (!wxFileExists(name)) {
        wxLogError(wxGetTranslation("%s: %s: File not found"), "readFile", name);
        return {};
    }
    // Opened here rather than by the file object, so that the message carries the error code of
    // the failed open and not one left behind by logging in between.
    int const fd = ::open(name.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        long const error = errno;
        wxLogSysError(error, wxGetTranslation("%s: %s: File could not be opened"), "readFile", name);
        return {};
    }
    wxFile file(fd);
    wxFileOffset const fileLength = file.Length();
    if (length == -1 && fileLength != wxInvalidOffset)
        length = static_cast<int>(fileLength - offset);
    if (offset < 0 || length < 0) {
        wxLogError(wxGetTranslation("%s: %s: Invalid byte range"), "readFile", name);
        return {};
    }
    // A range past the end is cut to the end, so an oversized request allocates no more than the
    // file holds. Files that report no length (those of /proc) are read as asked.
    if (fileLength > 0) {
        wxFileOffset const remaining = fileLength > offset ? fileLength - offset : 0;
        if (length > remaining)
            length = static_cast<int>(remaining);
    }
    if (length == 0 || file.Seek(offset) == wxInvalidOffset)
        return {};

    std::vector<char> buffer(static_cast<std::size_t>(length));
    ssize_t const got = file.Read(buffer.data(), buffer.size());
    if (got <= 0)
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(got));
}

std::string readWholeFile(UString const& path)
{
    std::ifstream in(path.getUTF8(), std::ios::binary);
    if (!in)
        return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::string() : bytes;
}

} // namespace dvr
