// Reading, checking and applying the installation settings file.
#include "app/installation_file.h"

#include "basics/url_encoding.h"
#include "resources/resource_signing_key.h"
#include "tools/installation_layout.h"
#include "users/installation_settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvr {

namespace {

constexpr std::string_view passwordKeyTailKey = "passwordkeytail";
constexpr std::string_view legacyPasswordMaskKey = "legacypasswordmask";
constexpr std::string_view resourceSigningKeyKey = "resourcesigningkey";
constexpr std::string_view captureRootKey = "captureroot";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The byte that two hexadecimal digits give; nothing for any other text.
std::optional<std::uint8_t> parseMask(std::string_view value)
{
    if (value.size() != 2 || hexDigitValue(value[0]) < 0 || hexDigitValue(value[1]) < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(hexDigitValue(value[0]) * 16 + hexDigitValue(value[1]));
}

// An absolute path of a folder: it begins with "/", has no "." or ".." component and no control
// character.
bool isCaptureRoot(std::string_view value)
{
    if (value.empty() || value.front() != '/')
        return false;
    for (char const c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    std::string_view rest = value;
    while (!rest.empty()) {
        std::size_t const end = rest.find('/');
        std::string_view const part = rest.substr(0, end);
        if (part == "." || part == "..")
            return false;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return true;
}

UString lineError(std::size_t line, char const* rule)
{
    return UString::format("line %d: %s", line, rule);
}

// The whole file behind descriptor, refusing one larger than the limit; nothing, with error set, when
// reading fails or the file is too large.
std::optional<std::string> readAll(int descriptor, UString& error)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t const got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = UString::format("cannot be read: %s", std::strerror(errno));
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > InstallationFile::maximumSize) {
            error = UString::format("is larger than %d bytes", InstallationFile::maximumSize);
            return std::nullopt;
        }
    }
}

// Closes the descriptor it holds when it goes.
struct Descriptor {
    explicit Descriptor(int fd) : value(fd) {}
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;

    int value;
};

} // namespace

std::optional<InstallationFile> InstallationFile::parse(std::string_view text, UString& error)
{
    InstallationFile values;
    std::size_t keyTailLine = 0;
    std::size_t maskLine = 0;
    std::size_t signingKeyLine = 0;
    std::size_t captureRootLine = 0;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        std::size_t const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view const content = trimmed(line);
        if (content.empty() || content.front() == '#')
            continue;

        std::size_t const equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = lineError(number, "not a \"key=value\" line");
            return std::nullopt;
        }
        std::string_view const key = trimmed(line.substr(0, equals));
        std::string const value(line.substr(equals + 1));
        std::size_t* firstLine = nullptr;
        char const* rule = nullptr;
        bool valid = false;
        if (key == passwordKeyTailKey) {
            firstLine = &keyTailLine;
            rule = "passwordkeytail must be exactly 12 printable ASCII characters";
            valid = InstallationSettings::isValidPasswordKeyTail(value);
            values.passwordKeyTail = value;
        } else if (key == legacyPasswordMaskKey) {
            firstLine = &maskLine;
            rule = "legacypasswordmask must be exactly two hexadecimal digits";
            values.legacyPasswordMask = parseMask(value);
            valid = values.legacyPasswordMask.has_value();
        } else if (key == resourceSigningKeyKey) {
            firstLine = &signingKeyLine;
            rule = "resourcesigningkey must be exactly 64 hexadecimal digits";
            valid = resources::SigningKey::isValidHex(value);
            values.resourceSigningKey = value;
        } else if (key == captureRootKey) {
            firstLine = &captureRootLine;
            rule = "captureroot must be an absolute folder path without \".\", \"..\" or control characters";
            values.captureRoot = captureRootFolder(value);
            valid = values.captureRoot.has_value();
        } else {
            error = lineError(number, "unknown key (the keys are passwordkeytail, legacypasswordmask, "
                                      "resourcesigningkey and captureroot)");
            return std::nullopt;
        }
        if (*firstLine != 0) {
            error =
                UString::format("line %d: %s is given again (first on line %d)", number, std::string(key), *firstLine);
            return std::nullopt;
        }
        if (!valid) {
            error = lineError(number, rule);
            return std::nullopt;
        }
        *firstLine = number;
    }
    return values;
}

std::optional<InstallationFile> InstallationFile::read(UString const& path, UString& error)
{
    // Non-blocking, so that a FIFO put in the file's place cannot stall the start; a regular file
    // reads the same either way.
    Descriptor file(::open(path.getUTF8().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.value < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return InstallationFile();
        error = UString::format("%s: cannot be opened: %s", path, std::strerror(errno));
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.value, &status) != 0) {
        error = UString::format("%s: cannot be examined: %s", path, std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = UString::format("%s: is not a regular file", path);
        return std::nullopt;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = UString::format("%s: group or others have access to it (mode %04o); it holds keys, so "
                                "only its owner may (chmod 600)",
                                path, static_cast<unsigned>(status.st_mode & 07777));
        return std::nullopt;
    }
    UString reason;
    std::optional<std::string> const text = readAll(file.value, reason);
    std::optional<InstallationFile> values;
    if (text)
        values = parse(*text, reason);
    if (!values)
        error = UString::format("%s: %s", path, reason);
    return values;
}

void InstallationFile::apply() const
{
    InstallationSettings& settings = InstallationSettings::instance();
    settings.restoreDefaults();
    if (passwordKeyTail)
        settings.setPasswordKeyTail(*passwordKeyTail);
    if (legacyPasswordMask)
        settings.setLegacyPasswordMask(*legacyPasswordMask);
    resources::SigningKey& signingKey = resources::SigningKey::instance();
    signingKey.restoreDefault();
    if (resourceSigningKey)
        signingKey.setHex(*resourceSigningKey);
    InstallationLayout layout = installationLayout();
    UString const root = captureRoot ? UString::fromUTF8(*captureRoot) : UString();
    if (layout.captureRoot != root) {
        layout.captureRoot = root;
        setInstallationLayout(layout);
    }
}

std::optional<std::string> InstallationFile::captureRootFolder(std::string_view value)
{
    if (!isCaptureRoot(value))
        return std::nullopt;
    // One trailing "/" or more would double the separator in every path made from it.
    std::size_t const last = value.find_last_not_of('/');
    return last == std::string_view::npos ? std::string("/") : std::string(value.substr(0, last + 1));
}

bool overrideCaptureRoot(UString const& value, UString& error)
{
    std::optional<std::string> const folder = InstallationFile::captureRootFolder(value.getUTF8());
    if (!folder) {
        error = "--captureroot must be an absolute folder path without \".\", \"..\" or control characters";
        return false;
    }
    InstallationLayout layout = installationLayout();
    layout.captureRoot = UString::fromUTF8(*folder);
    setInstallationLayout(layout);
    return true;
}

bool loadInstallationSettings(UString& error)
{
    std::optional<InstallationFile> const values =
        InstallationFile::read(Installation::current().installationSettingsFile(), error);
    if (!values)
        return false;
    values->apply();
    return true;
}

} // namespace dvr
