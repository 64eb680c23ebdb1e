// The intercom client device: its settings, its registration and the protocol thread of a connection.
#include "fieldio/device_schneider_intercom_client.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "fieldio/intercom_protocol.h"
#include "fieldio/translate.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "text/digest.h"
#include "tools/time.h"
#include "users/passwords.h"

#include <wx/log.h>

#include <cstring>
#include <exception>
#include <string>
#include <system_error>

namespace dvr {

namespace {

using fieldio::tr;

dvrDevice* createIntercom(char const*, void*)
{
    return new Device_SchneiderIntercomClient();
}

DeviceAdder const s_intercomAdder(PeripheralFactory<dvrDevice>(0, Device_SchneiderIntercomClient::typeKey,
                                                               "Schneider Intercom client", &createIntercom, nullptr,
                                                               nullptr, Cameraness::NotCamera, DeviceCategory::Remote));

constexpr std::uint8_t frameEnd = 0xFF;
constexpr std::uint8_t idleFrame[3] = {0xF1, 0x00, 0xFF};
// Bytes of a text frame's buffer: the text and its FF.
constexpr unsigned textBufferBytes = 1024;
constexpr unsigned challengeCharacters = 32;

} // namespace

// The protocol of one connection. Owned by the device; started by onConnectionOpened and ended
// (asked, then joined) by endThread. Its checkForAbort ends a receive once the device asks it to stop
// or sc_idleSeconds passed without a received byte; a send ends only when asked to stop, so that the
// silence an idle frame answers never breaks that frame's own send.
class Device_SchneiderIntercomClient::Thread : public dvrAbortChecker {
public:
    // The idle count starts at construction, so a connection on which nothing arrives gets its
    // first idle frame about 20 s later. If the system refuses a thread, std::thread throws
    // std::system_error out of here, which onConnectionOpened catches.
    explicit Thread(Device_SchneiderIntercomClient& device) : m_device(device), m_lastActivity(dvrTime::now().secs())
    {
        m_thread = std::thread([this] { run(); });
    }
    // The flag must be set before the join, because it makes checkForAbort true and so ends a
    // pending receive or send. Because of the join, the protocol thread must not destroy its own
    // Thread.
    ~Thread() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // With the last byte at second 100, the test is false at 119 (119 > 119) and true from 120 on,
    // which gives the 20 s of sc_idleSeconds.
    bool checkForAbort() override { return m_stop || dvrTime::now().secs() > m_lastActivity + sc_idleSeconds - 1; }

private:
    void run()
    {
        try {
            LoginState::SystemScope const system;
            // The reconnect is queued as a command and not carried out here, because it leads to
            // stopCapture, which joins this very thread. The catch below keeps an exception inside
            // run; one that left it would terminate the process.
            if (protocol())
                m_device.queueReconnect();
        } catch (std::exception const& error) {
            wxLogError("[INTERCOM] %s", error.what());
        }
    }

    // The frames of the connection until it fails (true: a reconnect is wanted) or the device asks the
    // thread to stop (false).
    bool protocol()
    {
        m_connection = m_device.getConnection();
        if (!m_connection)
            return true;
        while (!m_stop) {
            std::uint8_t head[2] = {};
            if (receive(head, 2) && dispatch(head[0]))
                continue;
            // A false result from receive or dispatch does not tell its cause, so the causes are
            // told apart here: a stop ends the thread without a reconnect, silence is answered
            // with an idle frame, and anything else counts as a broken connection.
            if (m_stop)
                return false;
            if (!silent())
                return true;
            // Restarts the idle count; left as it was, checkForAbort would be true again at the
            // next receive and idle frames would follow one another without a pause.
            touch();
            if (!send(idleFrame, sizeof idleFrame))
                return true;
        }
        return false;
    }

    bool dispatch(std::uint8_t type)
    {
        switch (type) {
        case 0xF1:
            return processIdle();
        case 0xF2:
            return processData();
        case 0xF3:
            return processLogin();
        case 0xF4:
            return processChallenge();
        case 0xF5:
            return processResponse();
        default:
            return false;
        }
    }

    bool processIdle()
    {
        std::uint8_t end = 0;
        if (!receive(&end, 1) || end != frameEnd)
            return false;
        return send(idleFrame, sizeof idleFrame);
    }

    bool processLogin()
    {
        while (m_connection->isSocketGood()) {
            std::uint8_t byte = 0;
            if (!receive(&byte, 1))
                return false;
            if (byte == frameEnd)
                return true;
        }
        return false;
    }

    bool processChallenge()
    {
        char text[challengeCharacters] = {};
        std::uint8_t end = 0;
        if (!receive(text, challengeCharacters) || !receive(&end, 1) || end != frameEnd)
            return false;
        // Bytes 0 to 15 take the decoded challenge and bytes 16 and 17 the password hash, so that
        // the MD5 runs over all 18 in that order.
        std::uint8_t salted[18] = {};
        if (!ASCIItoHex(salted, text, challengeCharacters))
            return false;
        UString const stored = m_device.getSettingSet()->getS(US("password"));
        hashIntercomPassword(salted + 16, stored.empty() ? UString() : decryptPassword(stored));
        unsigned char digest[16] = {};
        MD5(digest, salted, sizeof salted);
        char answer[challengeCharacters] = {};
        HexToASCII(answer, digest);
        return send(answer, challengeCharacters);
    }

    bool processResponse()
    {
        // 32 bytes that are not examined, then the FF at index 32; with the two head bytes the
        // frame has 35.
        std::uint8_t rest[33] = {};
        return receive(rest, sizeof rest) && rest[32] == frameEnd;
    }

    bool processData()
    {
        char buffer[textBufferBytes] = {};
        unsigned length = 0;
        while (true) {
            // The text can have 1023 bytes at most: an FF at index 1023 still ends the frame, but
            // another byte there raises length to 1024, and the frame is refused before a write
            // past the buffer.
            if (length == textBufferBytes || !m_connection->isSocketGood())
                return false;
            if (!receive(buffer + length, 1))
                return false;
            if (static_cast<std::uint8_t>(buffer[length]) == frameEnd)
                break;
            ++length;
        }
        std::string bytes(buffer, length);
        // Cuts the text at its first zero byte: the five bytes "ab", 0, "cd" leave "ab".
        bytes.resize(std::strlen(bytes.c_str()));
        boost::optional<UString> const text = UString::tryFromASCII(bytes);
        if (!text)
            return false;
        m_device.m_messages.receive(*text);
        m_device.getSettingSet()->setS(US("lastmessage"), *text);
        return true;
    }

    // Exactly `length` bytes; a byte received counts as activity.
    bool receive(void* buffer, unsigned length)
    {
        bool const complete = m_connection->receiveData(buffer, length, this) == static_cast<int>(length);
        // An incomplete receive leaves the time alone, so that protocol can still see the silence
        // that ended it.
        if (complete)
            touch();
        return complete;
    }
    bool send(void const* data, unsigned length)
    {
        return m_connection->sendData(data, length, &m_stopOnly) == static_cast<int>(length);
    }
    void touch() { m_lastActivity = dvrTime::now().secs(); }
    bool silent() const { return dvrTime::now().secs() > m_lastActivity + sc_idleSeconds - 1; }

    Device_SchneiderIntercomClient& m_device;
    dvrSharedObject<dvrNetwork> m_connection; // the thread's own copy: stays open while it runs
    std::atomic<bool> m_stop = false;
    std::atomic<std::int32_t> m_lastActivity; // s of the replaceable clock
    struct StopOnly : dvrAbortChecker {
        explicit StopOnly(std::atomic<bool> const& stop) : m_stop(stop) {}
        bool checkForAbort() override { return m_stop; }
        std::atomic<bool> const& m_stop;
    } m_stopOnly{m_stop};
    std::thread m_thread; // last: started once the members above exist
};

Device_SchneiderIntercomClient::Device_SchneiderIntercomClient() : dvrObject(deviceServices().core())
{
    // The base constructor has run by now and added "port" and "connectionstate", which the lines
    // below build on.
    dvrSettingSet& settings = *getSettingSet();
    settings.setI(US("port"), 18000);
    settings.addAfter(US("port"), US("password"), tr("Password"), UString(), {DVR_TEXT, DVR_VALUE_STRING},
                      DVR_SETTING_SECRET);
    settings.addAfter(US("connectionstate"), US("lastmessage"), tr("Last received message"), UString(),
                      {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE | DVR_SETTING_READONLY);
}

Device_SchneiderIntercomClient::~Device_SchneiderIntercomClient()
{
    // Both calls belong in this destructor: once it has finished, virtual calls no longer reach
    // this class, and the base's stopCapture does not end the protocol thread. endThread does
    // nothing when the thread is already gone.
    deinit();
    endThread();
}

void Device_SchneiderIntercomClient::stopCapture()
{
    // The thread keeps its own reference to the connection, so the base's drop could not close it
    // while the thread lives.
    endThread();
    Device_genericIPClient::stopCapture();
}

void Device_SchneiderIntercomClient::onConnectionOpened()
{
    std::lock_guard const lock(m_threadLock);
    // Ends and joins the previous thread before the next is built. The assignment alone would
    // construct the new one first, and for a while two threads would run.
    m_thread.reset();
    try {
        m_thread = std::make_unique<Thread>(*this);
    } catch (std::system_error const&) {
        wxLogFatalError("Failed to create Device_SchneiderIntercomClient::Thread");
    }
}

void Device_SchneiderIntercomClient::endThread()
{
    std::lock_guard const lock(m_threadLock);
    m_thread.reset();
}

} // namespace dvr
