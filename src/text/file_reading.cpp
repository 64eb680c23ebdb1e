// Reading whole files and byte ranges of files, regular files only.
#include "text/file_reading.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvr {
namespace {

// Closes the descriptor it holds when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens without blocking: a FIFO with no writer, or a device, must not stall the caller. A regular
// file reads the same either way.
int openForReading(UString const& path)
{
    return ::open(path.getUTF8().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

char const* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    return "is not a regular file";
}

WholeFile refused(UString const& path, std::string const& reason)
{
    WholeFile result;
    result.status = WholeFile::Status::Refused;
    result.error = UString::fromUTF8(path.getUTF8() + ": " + reason);
    return result;
}

} // namespace

WholeFile readRegularFile(UString const& path, std::size_t limit)
{
    Descriptor const file(openForReading(path));
    if (file.get() < 0) {
        int const error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return WholeFile();
        return refused(path, std::string("cannot be opened: ") + std::strerror(error));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return refused(path, std::string("cannot be examined: ") + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return refused(path, kindOf(status.st_mode));
    std::string const tooLarge = "is larger than " + std::to_string(limit) + " bytes";
    if (static_cast<std::uint64_t>(status.st_size) > limit)
        return refused(path, tooLarge);

    WholeFile result;
    result.status = WholeFile::Status::Read;
    result.owner = status.st_uid;
    result.mode = status.st_mode & 07777;
    // Sized from the file's length and read until the end: a file that grew since is read on, in
    // small pieces, up to the bound.
    result.bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    char piece[4096];
    for (;;) {
        bool const inPlace = got < result.bytes.size();
        char* const target = inPlace ? result.bytes.data() + got : piece;
        std::size_t const room = inPlace ? result.bytes.size() - got : sizeof piece;
        ssize_t const count = ::read(file.get(), target, room);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return refused(path, std::string("cannot be read: ") + std::strerror(errno));
        if (count == 0)
            break;
        if (!inPlace)
            result.bytes.append(piece, static_cast<std::size_t>(count));
        got += static_cast<std::size_t>(count);
        if (got > limit)
            return refused(path, tooLarge);
    }
    result.bytes.resize(got);
    return result;
}

std::string readFile(UString const& path, int offset, int length)
{
    wxString const name = path.getWX();
    int const fd = openForReading(path);
    if (fd < 0) {
        long const error = errno;
        if (error == ENOENT || error == ENOTDIR)
            wxLogError(wxGetTranslation("%s: %s: File not found"), "readFile", name);
        else
            wxLogSysError(error, wxGetTranslation("%s: %s: File could not be opened"), "readFile", name);
        return {};
    }
    Descriptor const file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        wxLogError(wxGetTranslation("%s: %s: File not found"), "readFile", name);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        wxLogError(wxGetTranslation("%s: %s: Not a regular file"), "readFile", name);
        return {};
    }
    std::int64_t const fileLength = status.st_size;
    std::int64_t wanted = length;
    if (length == -1)
        wanted = fileLength - offset;
    if (offset < 0 || wanted < 0 || wanted > INT_MAX) {
        wxLogError(wxGetTranslation("%s: %s: Invalid byte range"), "readFile", name);
        return {};
    }
    // A range past the end is cut to the end, so an oversized request allocates no more than the
    // file holds. Files that report no length (those of /proc) are read as asked.
    if (fileLength > 0 || length == -1)
        wanted = std::min<std::int64_t>(wanted, fileLength > offset ? fileLength - offset : 0);
    if (wanted == 0)
        return {};

    std::string bytes(static_cast<std::size_t>(wanted), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t const count = ::pread(fd, bytes.data() + got, bytes.size() - got, offset + static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
}

std::string readWholeFile(UString const& path)
{
    WholeFile file = readRegularFile(path);
    if (file.status == WholeFile::Status::Refused)
        wxLogError("%s", file.error.getWX());
    return std::move(file.bytes);
}

} // namespace dvr
