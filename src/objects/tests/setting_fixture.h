// Helpers for the tests of settings and setting sets: an observer that keeps copies of the change
// records it receives, and the console, save and password services as recorders.
#pragma once

#include "objects/tests/core_services_fake.h"
#include "objects/setting_set.h"
#include "runtime/observer.h"
#include "tools/command.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace setting_fixture {

// One notification as received: the flag and a copy of the change record (empty when none came).
struct Received {
    dvrNotifyFlag flag = DVR_NOTIFY_DESTROYED;
    int changes = 0;
    dvr::UString name;
    dvr::UString text;
    int integer = 0;
    int flags = 0;
    dvr::UString depend;
};

// Keeps every notification of the flags it is registered for; an optional action runs inside each
// delivery, after the record was kept. Any thread may deliver.
class ChangeRecorder : public dvrObserver
{
public:
    ~ChangeRecorder() override { detachNotifiers(); }

    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        Received received;
        received.flag = flag;
        if (auto const* change = dynamic_cast<dvrChangedSetting*>(data)) {
            received.changes = change->getChanges();
            received.name = change->getName();
            received.text = change->getS();
            received.integer = change->getI();
            received.flags = change->getFlags();
            received.depend = change->getDepend();
        }
        {
            std::lock_guard guard(m_lock);
            m_received.push_back(received);
        }
        if (action)
            action(notifier, received);
    }

    std::vector<Received> received() const
    {
        std::lock_guard guard(m_lock);
        return m_received;
    }

    void clear()
    {
        std::lock_guard guard(m_lock);
        m_received.clear();
    }

    std::function<void(dvrNotifier*, Received const&)> action;

private:
    mutable std::mutex m_lock;
    std::vector<Received> m_received;
};

// A text from a C string (the text type takes literals, not pointers).
inline dvr::UString u(char const* text)
{
    return dvr::UString::fromUTF8(std::string(text));
}

// The command text of a record: the word and its parameters joined by single spaces.
inline std::string commandText(dvrCommand const& command)
{
    std::string text = command.command.getUTF8();
    for (std::uint32_t p = 0; p < command.params; ++p)
        text += " " + command.param[p].getUTF8();
    return text;
}

// While alive, the console, the save request and the password scrambler are recorders installed in
// place of the core's and the users area's: commands and save requests are counted, and passwords
// are "scrambled" as "}salt" followed by the plain text reversed. One at a time; any thread may call
// the services.
class Services final : public objects_fixture::CoreServicesFake, public dvr::PasswordScrambler {
public:
    Services() = default;

    std::vector<std::string> commands() const
    {
        std::lock_guard guard(m_lock);
        return m_commands;
    }
    int saves() const
    {
        std::lock_guard guard(m_lock);
        return m_saves;
    }
    void clear()
    {
        std::lock_guard guard(m_lock);
        m_commands.clear();
        m_saves = 0;
    }

    void runCommand(dvrCommand const& command) override
    {
        std::lock_guard guard(m_lock);
        m_commands.push_back(commandText(command));
    }
    void pleaseSaveSettings() override
    {
        std::lock_guard guard(m_lock);
        ++m_saves;
    }
    std::optional<dvr::UString> encryptPassword(dvr::UString const& plain, std::optional<dvr::UString> const&) override
    {
        if (plain.empty())
            return plain;
        std::string reversed(plain.getUTF8().rbegin(), plain.getUTF8().rend());
        return dvr::UString::fromUTF8("}salt" + reversed);
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_commands; // guarded by m_lock
    int m_saves = 0;                     // guarded by m_lock
    dvr::ScopedService<dvr::CoreServices> const m_coreInstalled{this};
    dvr::ScopedService<dvr::PasswordScrambler> const m_scramblerInstalled{this};
};

} // namespace setting_fixture
