// The process-wide host id number of this recorder, the per-thread overrides of it, and the number of
// the installation kept in its configuration folder.
#include "objects/local_host.h"

#include "text/file_reading.h"
#include "text/file_writing.h"
#include "text/ustring.h"

#include <wx/log.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <sys/random.h>
#include <unistd.h>

namespace dvr {

namespace {

std::atomic<std::int32_t> g_localHostNumber{0};
thread_local std::optional<std::int32_t> t_override;

constexpr char s_fileName[] = "hostnumber";

// The number that text holds: decimal digits with an optional sign and white space around them, in
// the range of a signed 32-bit number and not 0. A NUL byte ends the text.
std::optional<std::int32_t> parseNumber(std::string const& text)
{
    char const* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long const value = std::strtoll(begin, &end, 10); // skips leading white space
    if (end == begin || errno != 0 || value == 0 || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    for (char const* rest = end; *rest != '\0'; ++rest) {
        if (*rest != ' ' && *rest != '\t' && *rest != '\n' && *rest != '\r')
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// 32 bits from the system's random source.
std::uint32_t randomWord()
{
    std::uint32_t word = 0;
    for (;;) {
        ssize_t const got = ::getrandom(&word, sizeof word, 0);
        if (got == static_cast<ssize_t>(sizeof word))
            return word;
        if (got < 0 && errno != EINTR)
            break;
    }
    // A kernel without getrandom: the standard library's device reads the same pool another way.
    std::random_device device;
    return device();
}

// A number from 1 to 2^31 - 1.
std::int32_t drawNumber()
{
    for (;;) {
        auto const number = static_cast<std::int32_t>(randomWord() & 0x7fffffffU);
        if (number != 0)
            return number;
    }
}

// Writes number to file through a flushed owner-only twin. replace: put it in place over a file that
// is there; otherwise only where none is. True when the file now holds this number, false with errno
// set on a failure; EEXIST: another file was there first.
bool storeNumber(std::string const& file, std::int32_t number, bool replace)
{
    std::string const twin = file + ".tmp";
    ::unlink(twin.c_str());
    int const fd = ::open(twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool const written = writeAllBytes(fd, std::to_string(number) + "\n") && ::fsync(fd) == 0;
    int error = errno;
    bool const closed = ::close(fd) == 0;
    if (!closed && written)
        error = errno;
    bool placed = false;
    if (written && closed) {
        placed = replace ? ::rename(twin.c_str(), file.c_str()) == 0 : ::link(twin.c_str(), file.c_str()) == 0;
        error = errno;
    }
    ::unlink(twin.c_str());
    if (!placed) {
        errno = error;
        return false;
    }
    std::size_t const slash = file.rfind('/');
    syncFolder(slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1));
    return true;
}

} // namespace

std::int32_t LocalHost::installationNumber(UString const& configFolder)
{
    std::string const file = configFolder.getUTF8() + "/" + s_fileName;
    bool replace = false;
    if (::access(file.c_str(), F_OK) == 0) {
        std::string const text = readWholeFile(UString::fromUTF8(file));
        if (std::optional<std::int32_t> const number = parseNumber(text))
            return *number;
        wxLogError("The host number file %s holds no host number; it gets a new one.", wxString::FromUTF8(file));
        replace = true;
    }
    std::int32_t const drawn = drawNumber();
    if (storeNumber(file, drawn, replace))
        return drawn;
    if (errno == EEXIST) {
        if (std::optional<std::int32_t> const number = parseNumber(readWholeFile(UString::fromUTF8(file))))
            return *number;
    }
    wxLogSysError("Failed to store the host number in %s; it serves this run only", wxString::FromUTF8(file));
    return drawn;
}

void LocalHost::setUp(UString const& configFolder)
{
    setNumber(installationNumber(configFolder));
}

std::int32_t LocalHost::getNumber()
{
    if (t_override)
        return *t_override;
    return g_localHostNumber.load(std::memory_order_relaxed);
}

void LocalHost::setNumber(std::int32_t number)
{
    g_localHostNumber.store(number, std::memory_order_relaxed);
}

LocalHost::ThreadOverride::ThreadOverride(std::int32_t number)
    : m_hadPrevious(t_override.has_value()), m_previous(t_override.value_or(0))
{
    t_override = number;
}

LocalHost::ThreadOverride::~ThreadOverride()
{
    if (m_hadPrevious)
        t_override = m_previous;
    else
        t_override.reset();
}

} // namespace dvr
