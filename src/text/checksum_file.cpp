// Writing and checking checksum companions, with the companion replaced atomically.
#include "text/checksum_file.h"

#include "basics/sha1.h"
#include "text/digest.h"
#include "text/file_writing.h"
#include "text/ustring.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dvr {
namespace {

constexpr std::size_t digestTextLength = 40;

// Feeds a byte string of any length; the routine takes 32-bit counts.
void sha1Append(SHA1State& context, char const* data, std::size_t size)
{
    constexpr std::size_t piece = std::size_t(1) << 30;
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(data);
    while (size > 0) {
        std::size_t const now = size < piece ? size : piece;
        SHA1Update(&context, bytes, static_cast<std::uint32_t>(now));
        bytes += now;
        size -= now;
    }
}

// The permission bits for a new companion of file that replaces companion: those of the companion it
// replaces, but never more than the file itself grants (so the companion of an owner-only file is
// owner-only, also where an older companion was not); the file's own bits, without execution, when
// there is no companion yet. Nothing when neither exists: the process's default permissions apply.
std::optional<mode_t> companionMode(std::string const& file, std::string const& companion)
{
    struct stat fileStatus {};
    bool const fileExists = ::stat(file.c_str(), &fileStatus) == 0;
    mode_t const fileBits = fileStatus.st_mode & 0666;
    struct stat companionStatus {};
    if (::lstat(companion.c_str(), &companionStatus) == 0 && S_ISREG(companionStatus.st_mode)) {
        mode_t const kept = companionStatus.st_mode & 07777;
        return fileExists ? static_cast<mode_t>(kept & fileBits) : kept;
    }
    if (fileExists)
        return fileBits;
    return std::nullopt;
}

// Replaces `target` with a file holding `bytes`, with the permission bits `mode` (the process's
// default permissions when there are none): written to "<target>.tmp" beside it, synced, then
// renamed over the target, and the folder is synced. A stale twin from an interrupted earlier run is
// removed first; the twin is created exclusively, so a link put in its place is never followed. True
// once the new file is in place, also when the folder sync after the rename fails.
bool replaceFile(std::string const& target, std::string const& bytes, std::optional<mode_t> mode)
{
    std::string const twin = target + ".tmp";
    ::unlink(twin.c_str());
    int const fd = ::open(twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666);
    if (fd < 0)
        return false;
    bool const written = (!mode || ::fchmod(fd, *mode) == 0) && dvr::writeAllBytes(fd, bytes) && ::fsync(fd) == 0;
    bool const closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(twin.c_str(), target.c_str()) != 0) {
        ::unlink(twin.c_str());
        return false;
    }
    std::size_t const slash = target.rfind('/');
    dvr::syncFolder(slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1));
    return true;
}

// A regular file opened for reading, or nothing: opened without blocking and examined on the open
// descriptor, so a FIFO or a device in the file's place is never read.
class RegularFile {
public:
    explicit RegularFile(char const* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
    {
        struct stat status {};
        if (m_fd >= 0 && (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RegularFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RegularFile(RegularFile const&) = delete;
    RegularFile& operator=(RegularFile const&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

wxString SHA1sumFileName(wxString const& path)
{
    wxFileName const name(path);
    wxString const folder = name.GetPath(wxPATH_GET_VOLUME);
    wxString const hidden = "." + name.GetFullName() + ".SHA1SUM";
    return folder.empty() ? hidden : folder + "/" + hidden;
}

UString SHA1sumFileName(UString const& path)
{
    return UString::fromWX(SHA1sumFileName(path.getWX()));
}

namespace {

std::string const pendingSuffix = ".next";

std::string sha1Text(std::string const& content)
{
    SHA1State context;
    SHA1Init(&context);
    sha1Append(context, content.data(), content.size());
    unsigned char digest[20];
    SHA1Final(digest, &context);
    return dvr::toLowerHex(digest, sizeof digest);
}

// Writes the companion line for `content` to the companion's name plus `suffix`.
bool writeCompanion(UString const& path, std::string const& content, std::string const& suffix)
{
    // A name that does not convert to UTF-8 is written empty; the check never reads the name.
    wxCharBuffer const name = wxFileName(path.getWX()).GetFullName().utf8_str();
    std::string line = sha1Text(content);
    line += " *";
    if (name.data() != nullptr)
        line += name.data();
    line += '\n';

    wxCharBuffer const companion = SHA1sumFileName(path.getWX()).fn_str();
    wxCharBuffer const file = path.getWX().fn_str();
    if (companion.data() == nullptr || companion.length() == 0 || file.data() == nullptr)
        return false;
    std::string const target = companion.data() + suffix;
    return replaceFile(target, line, companionMode(file.data(), target));
}

// The first 40 bytes of a companion, or nothing when it is missing, not a regular file or short.
std::optional<std::string> companionDigest(std::string const& companionName)
{
    char expected[digestTextLength] = {};
    std::size_t got = 0;
    RegularFile const companion(companionName.c_str());
    if (!companion.isOpen())
        return std::nullopt;
    while (got < digestTextLength) {
        ssize_t const count = ::read(companion.descriptor(), expected + got, digestTextLength - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    if (got < digestTextLength)
        return std::nullopt;
    return std::string(expected, digestTextLength);
}

// The SHA-1 text of a regular file's bytes on disk, or nothing when it cannot be read.
std::optional<std::string> fileDigest(char const* fileName)
{
    RegularFile const file(fileName);
    if (!file.isOpen())
        return std::nullopt;
    SHA1State context;
    SHA1Init(&context);
    unsigned char block[65536];
    for (;;) {
        ssize_t const count = ::read(file.descriptor(), block, sizeof block);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        SHA1Update(&context, block, static_cast<std::uint32_t>(count));
    }
    unsigned char digest[20];
    SHA1Final(digest, &context);
    return dvr::toLowerHex(digest, sizeof digest);
}

} // namespace

bool writeSHA1sumFileForContent(UString const& path, std::string const& content)
{
    return writeCompanion(path, content, "");
}

bool writePendingSHA1sumForContent(UString const& path, std::string const& content)
{
    return writeCompanion(path, content, pendingSuffix);
}

void removePendingSHA1sum(UString const& path)
{
    wxCharBuffer const companion = SHA1sumFileName(path.getWX()).fn_str();
    if (companion.data() != nullptr && companion.length() != 0)
        ::unlink((companion.data() + pendingSuffix).c_str());
}

bool checkSHA1sumForFile(UString const& path, PendingCompanion pending)
{
    wxCharBuffer const companionName = SHA1sumFileName(path.getWX()).fn_str();
    wxCharBuffer const fileName = path.getWX().fn_str();
    if (companionName.data() == nullptr || fileName.data() == nullptr)
        return false;
    std::optional<std::string> const expected = companionDigest(companionName.data());
    std::optional<std::string> const announced = pending == PendingCompanion::Accepted
                                                     ? companionDigest(companionName.data() + pendingSuffix)
                                                     : std::nullopt;
    if (!expected && !announced)
        return false;
    std::optional<std::string> const actual = fileDigest(fileName.data());
    return actual && (actual == expected || actual == announced);
}

} // namespace dvr
