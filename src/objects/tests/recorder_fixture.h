// Test fixtures for the entity manager and what hangs on it: a recorder played on the calling thread
// (its own tree and host id), logins with and without the system flag, granted rights and the text
// events that reach the recording store.
#pragma once

#include "objects/entity_manager.h"
#include "objects/entity_processor.h"
#include "objects/local_host.h"
#include "objects/property_interface.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "testing/scoped_global.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace recorder_fixture {

// A recorder with its own entity tree and host number, in a program without a core (nobody but the
// system holds rights, text events go nowhere) unless a fake made before answers. While a Scope of it
// is alive the calling thread works as that recorder.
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

    objects_fixture::WithoutCore withoutCore;
    std::int32_t host;
    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
};

// For its scope the calling thread's login has the system flag set or cleared.
class Login {
public:
    explicit Login(bool system) : m_flag(dvr::LoginState::current().forceAdminMode, system) {}

private:
    dvr::testing::ScopedGlobal<bool> const m_flag;
};

// The rights every login without the system flag holds while it is alive, and the cameras such
// logins may see, answered in place of the core's. Nested ones answer with their own rights and give
// the outer ones back when they go.
class Rights final : public objects_fixture::CoreServicesFake {
public:
    explicit Rights(std::set<std::string> rights, std::set<std::string> cameras = {})
        : m_rights(std::move(rights)), m_cameras(std::move(cameras))
    {
    }

    bool hasRights(dvr::UString const& right) override { return m_rights.count(right.getUTF8()) != 0; }
    bool hasCamRights(dvr::UString const& name) override { return m_cameras.count(name.getUTF8()) != 0; }

private:
    std::set<std::string> const m_rights;
    std::set<std::string> const m_cameras;
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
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

// Stands in for the recording store while alive: collects the text events pushed to it, from any
// thread.
class EventStore final : public objects_fixture::CoreServicesFake {
public:
    std::vector<TextEvent> take()
    {
        std::lock_guard lock(m_lock);
        std::vector<TextEvent> taken;
        taken.swap(m_events);
        return taken;
    }

    bool pushTextEvent(std::int64_t, dvr::UString const& text, dvr::UString const& extraText,
                       dvr::UString const& link) override
    {
        std::lock_guard lock(m_lock);
        m_events.push_back({text.getUTF8(), extraText.getUTF8(), link.getUTF8()});
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<TextEvent> m_events; // guarded by m_lock
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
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
