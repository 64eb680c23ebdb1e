// The web server services' stand-in and the installation's secrets file.
#include "web/server/web_server_services.h"

#include <wx/log.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace dvr {

namespace {

// Its empty secrets switch HTTP Digest off, since checkDigest proves nobody without a key.
class NoWebServerServices final : public WebServerServices {
public:
    bool createSettings(UString&) override { return false; }
    void watchdogAdd(void*, int, char const*) override {}
    void watchdogReport(void*) override {}
    void watchdogRemove(void*) override {}
    WebSecrets secrets() override { return {}; }
    void storeAdministrationLogin(std::string const&, std::string const&) override {}
};

NoWebServerServices s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<WebServerServices>();

// True only for exactly size characters that all pass the test. The cast keeps bytes above 127
// from reaching the test as negative numbers.
bool allOf(std::string const& text, std::size_t size, int (*test)(int))
{
    return text.size() == size &&
           std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

int isLowerLetter(int c)
{
    return c >= 'a' && c <= 'z' ? 1 : 0;
}

int isAsciiAlnum(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? 1 : 0;
}

// Only the two generated values are judged, by the lengths and alphabets loadOrCreateWebSecrets
// makes them with. The administration login may be empty, as it is in a new file.
bool valid(WebSecrets const& secrets)
{
    return allOf(secrets.digestKey, 12, &isLowerLetter) && allOf(secrets.cookieSalt, 16, &isAsciiAlnum);
}

} // namespace

std::string randomText(std::string const& alphabet, std::size_t count)
{
    std::string text;
    while (text.size() < count) {
        unsigned char byte = 0;
        // A failure gives up the whole text, so a caller gets either count characters or none,
        // never a shorter key.
        if (::getrandom(&byte, 1, 0) != 1)
            return std::string();
        // Rejection keeps every character equally likely.
        unsigned const limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
        // With 26 letters the limit is 234, and bytes 234 to 255 are drawn again; otherwise the
        // first 22 letters would each have ten bytes and the last four only nine.
        if (byte < limit)
            text += alphabet[byte % alphabet.size()];
    }
    return text;
}


WebServerServices& WebServerServices::standIn()
{
    return s_standIn;
}

WebSecrets loadOrCreateWebSecrets(UString const& path)
{
    std::string const file = path.getUTF8();
    {
        std::ifstream in(file);
        WebSecrets read;
        std::string line;
        // A missing file simply yields no lines and fails the check below. Unknown lines are
        // skipped, and of repeated ones the last counts.
        while (std::getline(in, line)) {
            if (line.rfind("digestkey=", 0) == 0)
                read.digestKey = line.substr(10);
            else if (line.rfind("cookiesalt=", 0) == 0)
                read.cookieSalt = line.substr(11);
            else if (line.rfind("adminuser=", 0) == 0)
                read.adminUser = line.substr(10);
            else if (line.rfind("adminpassword=", 0) == 0)
                read.adminPassword = line.substr(14);
        }
        if (valid(read))
            return read;
    }
    WebSecrets made{randomText("abcdefghijklmnopqrstuvwxyz", 12),
                     randomText("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 16), {}, {}};
    // The new secrets are returned even when storing fails; the next start then makes others, and
    // nonces made under these no longer pass.
    storeWebSecrets(path, made);
    return made;
}

bool storeWebSecrets(UString const& path, WebSecrets const& secrets)
{
    std::string const file = path.getUTF8();
    std::string const text = "digestkey=" + secrets.digestKey + "\ncookiesalt=" + secrets.cookieSalt +
                             "\nadminuser=" + secrets.adminUser + "\nadminpassword=" + secrets.adminPassword + "\n";
    std::string const temporary = file + ".new";
    // The new text goes to a side file, so the old one stays whole until the rename. O_NOFOLLOW
    // refuses a symbolic link at that name.
    int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The mode given to open counts only for a file it creates, so fchmod also narrows a leftover
    // one. A short write is a failure, and fsync puts the data on disk before the rename can
    // expose it.
    bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    written = written && ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        wxLogError("[HTTP] The web server's keys could not be stored in %s; they hold until the daemon stops.",
                   path.getWX());
    }
    return written;
}

} // namespace dvr
