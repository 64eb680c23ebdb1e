// Test fixtures for the entity manager and what hangs on it: a recorder played on the calling thread
// (its own tree and host id), logins with and without the system flag, granted rights and the text
// events that reach the recording store.
#pragma once

#include "objects/entity_manager.h"
#include "objects/entity_processor.h"
#include "objects/local_host.h"
#include "objects/neighbours.h"
#include "objects/property_interface.h"
#include "runtime/login_state.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace recorder_fixture {

// A recorder with its own entity tree and host number. While a Scope of it is alive the calling
// thread works as that recorder.
struct Recorder {
    explicit Recorder(std::int32_t number) : host(number) {}

    class Scope {
    public:
        explicit Scope(Recorder& recorder) : m_host(recorder.host), m_manager(recorder.manager.get()) {}

    private:
        dvr::LocalHost::ThreadOverride m_host;
        dvr::EntityManagerOverride m_manager;
    };

    dvr::UString hostText() const { return dvr::UString::format("%d", host); }

    std::int32_t host;
    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
};

// For its scope the calling thread's login has the system flag set or cleared.
class Login {
public:
    explicit Login(bool system) : m_previous(dvr::LoginState::current().forceAdminMode)
    {
        dvr::LoginState::current().forceAdminMode = system;
    }
    ~Login() { dvr::LoginState::current().forceAdminMode = m_previous; }
    Login(Login const&) = delete;
    Login& operator=(Login const&) = delete;

private:
    bool const m_previous;
};

// The rights every login without the system flag holds while it is alive, and the cameras such
// logins may see. Connects the rights checks; nested ones give back the outer rights when they go,
// the outermost disconnects.
class Rights {
public:
    explicit Rights(std::set<std::string> rights, std::set<std::string> cameras = {})
    {
        std::lock_guard lock(mutex());
        m_outer = state();
        state() = State{std::move(rights), std::move(cameras), true};
        dvr::neighbours::connectHasRights(&hasRight);
        dvr::neighbours::connectHasCamRights(&hasCamera);
    }
    ~Rights()
    {
        std::lock_guard lock(mutex());
        state() = m_outer;
        if (!m_outer.connected) {
            dvr::neighbours::connectHasRights(nullptr);
            dvr::neighbours::connectHasCamRights(nullptr);
        }
    }
    Rights(Rights const&) = delete;
    Rights& operator=(Rights const&) = delete;

private:
    struct State {
        std::set<std::string> rights;
        std::set<std::string> cameras;
        bool connected = false;
    };

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static State& state()
    {
        static State s;
        return s;
    }
    static bool hasRight(dvr::UString const& right)
    {
        std::lock_guard lock(mutex());
        return state().rights.count(right.getUTF8()) != 0;
    }
    static bool hasCamera(dvr::UString const& name)
    {
        std::lock_guard lock(mutex());
        return state().cameras.count(name.getUTF8()) != 0;
    }

    State m_outer;
};

// One text event as the recording store received it.
struct TextEvent {
    std::string text;
    std::string extraText;
    std::string link;

    bool operator==(TextEvent const& other) const
    {
        return text == other.text && extraText == other.extraText && link == other.link;
    }
};

inline std::ostream& operator<<(std::ostream& out, TextEvent const& event)
{
    return out << "'" << event.text << "' '" << event.extraText << "' '" << event.link << "'";
}

// Stands in for the recording store while alive: collects the text events pushed to it.
class EventStore {
public:
    EventStore()
    {
        events().clear();
        dvr::neighbours::connectPushTextEvent(&push);
    }
    ~EventStore() { dvr::neighbours::connectPushTextEvent(nullptr); }
    EventStore(EventStore const&) = delete;
    EventStore& operator=(EventStore const&) = delete;

    std::vector<TextEvent> take()
    {
        std::lock_guard lock(mutex());
        std::vector<TextEvent> taken;
        taken.swap(events());
        return taken;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<TextEvent>& events()
    {
        static std::vector<TextEvent> v;
        return v;
    }
    static bool push(std::int64_t, dvr::UString const& text, dvr::UString const& extraText, dvr::UString const& link)
    {
        std::lock_guard lock(mutex());
        events().push_back({text.getUTF8(), extraText.getUTF8(), link.getUTF8()});
        return true;
    }
};

// The tree below the root as lines: "+path" for each entity (" ro" when it is read-only) and
// "=path=value" for each property that holds more than its initial empty or zero text, in walk
// order, joined by "\n". Walked under the calling thread's login.
inline std::string dump(dvrEntityManager const& manager)
{
    class Dumper : public dvrEntityProcessor {
    public:
        void process(dvrEntityNode const& node) override
        {
            if (node.getPath().isRoot())
                return;
            if (auto const* property = dynamic_cast<dvrPropertyInterface const*>(&node)) {
                std::string const value = property->serialize().getUTF8();
                if (!value.empty() && value != "0")
                    add("=" + node.getPath().getPathText().getUTF8() + "=" + value);
            } else if (auto const* entity = dynamic_cast<dvrEntity const*>(&node)) {
                add("+" + node.getPath().getPathText().getUTF8() + (entity->isReadOnly() ? " ro" : ""));
            }
        }
        void add(std::string const& line) { text += (text.empty() ? "" : "\n") + line; }
        std::string text;
    } dumper;
    manager.for_each(dumper);
    return dumper.text;
}

} // namespace recorder_fixture
