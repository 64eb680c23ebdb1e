// The command table of the recorder protocol: splitting a line into words, dispatching it by access
// level, and the handlers of the connection's own commands.
#include "server/server_thread.h"

#include "network/buffered_reader.h"
#include "network/network.h"
#include "network/tls.h"
#include "objects/setting_set.h"
#include "server/device_server.h"

#include <wx/arrstr.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Level 1: always; level 2: once the encryption policy is met; level 3: logged in as well.
// The room of the request text buffer that a connection keeps between requests, in bytes.
constexpr std::size_t reusedTextBufferBytes = 64 * 1024;

// Turns one line of the protocol into an action on its connection. handleMessage splits the line
// into words, looks the first one up in a static table and runs the handler found there, passing
// it the connection, the words and the abort checker. The table is searched one access level at a
// time, with the encryption and login checks between the searches. A "request" line is followed by
// a body, which its handler reads from the same stream before it puts the request in the
// connection's schedule and wakes it.
struct Command {
    char const* word;
    int level;
    std::function<int(dvrServerThread&, wxArrayString const&, dvrAbortChecker*)> handler;
};

// Accepts the text only when strtoll used all of it: "12x" stops at the x and fails, as do an
// empty word and a number beyond 64 bits. On false, value may still have been written (12 for
// "12x"), so callers must not use it.
bool parseSigned(wxString const& text, long long& value)
{
    std::string const bytes = text.ToStdString();
    if (bytes.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    value = std::strtoll(bytes.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

bool isSeparator(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Runs of separators count as one, so "request 7  1000 24\r\n" gives four words followed by six
// empty ones.
void dvrServerThread::splitToParams(wxString const& line, wxArrayString& params)
{
    wxString word;
    for (wxUniChar const c : line) {
        if (isSeparator(c)) {
            if (!word.empty())
                params.Add(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        params.Add(word);
    // Handlers index params without checking the size. The padding makes positions 0 to 9 valid,
    // and a missing number reads as an empty word, which parseSigned refuses. Words beyond the
    // tenth are kept.
    while (params.size() < 10)
        params.Add(wxString());
}

int dvrServerThread::encryptionPolicy() const
{
    // Only 1 asks for anything: the device refuses a policy that never encrypts, and a value stored
    // past it still never stops a client from encrypting, without which no password login works.
    int const policy = server != nullptr ? server->getSettingSet()->getI(dvr::US("encryptionpolicy")) : 0;
    return policy == 1 ? 1 : 0;
}

int dvrServerThread::handleMessage(dvr::UString const& line, dvrAbortChecker* abort)
{
    // Built once and shared by all connections: the handlers capture nothing and get their
    // connection as an argument. The array size has to grow with each new entry, or the table does
    // not compile.
    static std::array<Command, 22> const table = {{
        {"encrypt", 1, [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleEncrypt(); }},
        {"ping", 1, [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handlePing(); }},
        {"quit", 1, [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleQuit(); }},
        {"request", 2,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker* a) { return c.handleRequest(p, a); }},
        {"identifyclient", 2,
         [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleIdentifyClient(); }},
        {"alterentity", 3,
         [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleAlterEntity(); }},
        {"entitytransaction", 3,
         [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleEntityTransaction(); }},
        {"seekto", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSeekTo(p); }},
        {"seeknext", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSeekNext(p); }},
        {"console", 3, [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleConsole(); }},
        {"delrequest", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleDelRequest(p); }},
        {"logout", 3, [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleLogout(); }},
        {"setcodec", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSetCodec(p); }},
        {"setspeed", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSetSpeed(p); }},
        {"clearbuffer", 3,
         [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleClearBuffer(); }},
        {"enablemask", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleEnableMask(p); }},
        {"disablemask", 3,
         [](dvrServerThread& c, wxArrayString const&, dvrAbortChecker*) { return c.handleDisableMask(); }},
        {"selectcameras", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSelectCameras(p); }},
        {"setdout", 3, [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSetDout(p); }},
        {"switchroles", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSwitchRoles(p); }},
        {"speakaudio", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleSpeakAudio(p); }},
        {"loguseraction", 3,
         [](dvrServerThread& c, wxArrayString const& p, dvrAbortChecker*) { return c.handleLogUserAction(p); }},
    }};

    // The line is kept whole as well, since the split loses its spacing and the padding hides how
    // many words it had.
    messageText = line.getUTF8();
    wxArrayString params;
    splitToParams(line.getWX(), params);
    int const policy = encryptionPolicy();
    // The optional keeps "no such command on this level" apart from a handler's own result, which
    // may be 0. Words match without regard to case; a blank line gives an empty first word and
    // matches nothing.
    auto run = [&](int level) -> std::optional<int> {
        for (Command const& command : table) {
            if (command.level == level && params[0].IsSameAs(command.word, false))
                return command.handler(*this, params, abort);
        }
        return std::nullopt;
    };

    // Searched before the policy check, so that a client still in plain text can send "encrypt"
    // when the policy demands it.
    if (std::optional<int> const result = run(1))
        return *result;
    // Any word outside level 1 ends up here on a plain connection under policy 1, an unknown one
    // too: the client gets the 402, then loses the connection and its user.
    if (!isEncrypted() && policy == 1) {
        sendReply("402 Encryption required\r\n");
        socket.disconnect();
        session.dropUser();
        return -1;
    }
    if (std::optional<int> const result = run(2))
        return *result;
    // Before login, level 3 words and unknown words are treated alike: no reply, and the
    // connection goes on.
    if (!hasUser())
        return 1;
    if (std::optional<int> const result = run(3))
        return *result;
    wxLogDebug("[SERVER] Unknown request (%s)", params[0]);
    return 1;
}

int dvrServerThread::handleEncrypt()
{
    // Held until the method returns, so the reply and the attaching of the filter fall under one
    // hold.
    auto const sending = socket.holdSending();
    if (isEncrypted()) {
        sendReply("400 Already encrypted\r\n");
        return 1;
    }
    dvrSharedObject<dvrNetwork> const network = getNetwork();
    if (!network)
        return 0;
    socket.setEncrypted();
    // Sent before the filter exists, so the client reads this answer in plain text and the TLS
    // handshake starts after it.
    if (!sendReply("100 OK\r\n"))
        return 0;
    Filter_botan::Options options;
    if (server != nullptr)
        options.credentialsFile = server->tlsCredentialsFile();
    // The filter attaches itself to the connection, which owns it from now on. A client may send its
    // handshake right behind the command: what the line reader holds of it goes to the filter first.
    auto* const filter = new Filter_botan(Filter_botan::Mode::Server, network.operator->(), options);
    if (lineReader != nullptr) {
        std::vector<unsigned char> const surplus = lineReader->takeBuffered();
        if (!surplus.empty())
            filter->received(surplus.data(), static_cast<unsigned>(surplus.size()), nullptr);
    }
    return 1;
}

int dvrServerThread::handlePing()
{
    return sendReply("100 pong " + std::to_string(static_cast<long long>(std::time(nullptr))) + "\r\n") ? 1 : 0;
}

int dvrServerThread::handleQuit()
{
    {
        // The hold covers the reply and the disconnect and ends with the block, so setUser runs
        // without it.
        auto const sending = socket.holdSending();
        sendReply("100 Bye\r\n");
        socket.disconnect();
    }
    setUser(dvrWeakSharedObject<dvr::LoginUser>());
    return -1;
}

int dvrServerThread::handleLogout()
{
    {
        auto const sending = socket.holdSending();
        sendReply("100 OK\r\n");
        socket.disconnect();
    }
    setUser(dvrWeakSharedObject<dvr::LoginUser>());
    return 1;
}

// Expects "request id interval length" and then length bytes of text. The early returns of 0 leave
// that text unread in the stream, where it would be taken for command lines; the returns of 1 come
// after it has been consumed, so the next line starts in the right place.
int dvrServerThread::handleRequest(wxArrayString const& params, dvrAbortChecker* abort)
{
    long long id = 0;
    long long interval = 0;
    long long length = 0;
    if (!parseSigned(params[1], id) || !parseSigned(params[2], interval) || !parseSigned(params[3], length))
        return 0;
    if (length < 0 || length > Limits::maxRequestBytes) {
        wxLogWarning("[SERVER] Request of %lld bytes from client %s refused, closing the connection", length,
                     connectionName.getWX());
        return 0;
    }
    // Asked before the buffer grows, so a refused request costs no memory for its text.
    if (!mayHoldAnother(static_cast<std::size_t>(length)))
        return 0;
    dvrSharedObject<dvrNetwork> const network = getNetwork();
    if (!network)
        return 0;
    // One byte more than the text, for the closing NUL.
    requestTextBuffer.resize(static_cast<std::size_t>(length) + 1);
    if (length > 0) {
        auto const count = static_cast<unsigned>(length);
        // The line reader may already hold the start of the text, read along with the command
        // line. Reading from the network directly would skip those bytes, so that is done only
        // when there is no line reader.
        int const received = lineReader != nullptr ? lineReader->receive(requestTextBuffer.data(), count, abort)
                                                   : network->receiveData(requestTextBuffer.data(), count, abort);
        if ((abort != nullptr && abort->checkForAbort()) || received < length)
            return 0;
    }
    requestTextBuffer[static_cast<std::size_t>(length)] = '\0';
    // Copies up to the first NUL, so a text with a NUL inside is cut there.
    std::string const text(requestTextBuffer.data());
    // A large text's room goes back at once; the request keeps its own copy.
    if (requestTextBuffer.capacity() > reusedTextBufferBytes)
        std::vector<char>(reusedTextBufferBytes).swap(requestTextBuffer);

    std::string const name = text.substr(0, text.find_first_of(" \t"));
    bool const loggedIn = hasUser();
    // Checked only now because the name is part of the text. Of the names, only those
    // isHandshakeRequest accepts go on without a user.
    if (!loggedIn && !dvrServerRequest::isHandshakeRequest(name)) {
        if (session.firstRefusal(Refusal::Request))
            wxLogWarning("[SERVER] Request \"%s\" from client %s refused before login (further refusals on this "
                         "connection are not logged)",
                         wxString::FromUTF8(name), connectionName.getWX());
        sendReply("403 Login required\r\n");
        return 1;
    }
    dvrServerRequest* const made = dvrServerRequest::create(this, text);
    if (made == nullptr) {
        wxLogDebug("[SERVER] Unknown request name \"%s\"", wxString::FromUTF8(name));
        return 1;
    }
    made->id = static_cast<std::uint32_t>(id);
    // Clamped before the narrowing: -5 becomes -1 and 5000000000 becomes 2147483647. Before login,
    // an interval of 0 or more is then raised to at least minIntervalBeforeLoginMs, while -1 stays
    // as it is.
    made->interval = static_cast<std::int32_t>(std::clamp<long long>(interval, -1, INT32_MAX));
    if (!loggedIn && made->interval >= 0)
        made->interval = std::max(made->interval, Limits::minIntervalBeforeLoginMs);
    // A login after failed ones waits for its turn here, in the connection's schedule, not on a
    // thread of its own.
    made->dueTime = made->earliestStart(dvr::serverNowMs());
    dvrSharedObject<dvrServerRequest> const request(made);
    // The id, interval and due time are set before the request joins the list, and wakeUp follows
    // the add so that the woken schedule finds it there.
    requests.add(request);
    wakeUp();
    return 1;
}

int dvrServerThread::handleDelRequest(wxArrayString const& params)
{
    long long parsed = 0;
    // The range is checked before the cast: 4294967296 would otherwise turn into 0 and delete a
    // different request.
    if (!parseSigned(params[1], parsed) || parsed < 0 || parsed > 0xFFFFFFFFLL)
        return 0;
    auto const id = static_cast<std::uint32_t>(parsed);
    // One id is dropped in three places: the list of requests, the runs under way and the SQL
    // working for it. The list comes first, so that it no longer offers the request when its runs
    // are aborted.
    requests.remove(id);
    runs.abortRuns(id);
    sql.interrupt(id);
    wakeUp();
    return 1;
}
