// A small entity tree for the tests of the entity model: a root with a property and two groups, whose
// entities carry properties and a nested group, plus a recording walker and a notification log.
#pragma once

#include "objects/entity.h"
#include "objects/entity_group.h"
#include "objects/entity_processor.h"
#include "objects/property.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace entity_fixture {

// A leaf entity: one property, no groups.
class Camera : public dvrEntity {
public:
    Camera(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized) {}

    dvrProperty<int> state{this, "state", 0};
};

// An entity whose permissions a test sets: with properties and a nested group.
class Item : public dvrEntity {
public:
    Item(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized) {}

    int permissions() const override
    {
        int const forced = forcedPermissions.load();
        return forced >= 0 ? forced : dvrEntity::permissions();
    }

    std::atomic<int> forcedPermissions{-1}; // -1: the entity's own answer

    dvrProperty<dvr::UString> description{this, "description", dvr::UString()};
    dvrProperty<bool> resolved{this, "resolved", false};
    dvrEntityGroup<Camera> cameras{this, "cameras"};
};

// A group whose permissions a test sets.
class ItemGroup : public dvrEntityGroup<Item> {
public:
    using dvrEntityGroup<Item>::dvrEntityGroup;

    int permissions() const override { return hidden.load() ? DVR_ENTITY_HIDDEN : DVR_ENTITY_CHANGEABLE; }

    std::atomic<bool> hidden{false};
};

// The root: the empty path, built initialised.
class Root : public dvrEntity {
public:
    Root() : dvrEntity(dvrEntityPath(), true) {}

    dvrProperty<int> counter{this, "counter", 0};
    ItemGroup errors{this, "errors"};
    dvrEntityGroup<Item> sessions{this, "sessions"};
};

// The path texts of the nodes a walk visits, in order, and an optional action on each.
class PathRecorder : public dvrEntityProcessor {
public:
    void process(dvrEntityNode const& node) override
    {
        paths.push_back(node.getPath().getPathText().getUTF8());
        if (onVisit)
            onVisit(node);
    }

    std::vector<std::string> paths;
    std::function<void(dvrEntityNode const&)> onVisit;
};

// One received notification: the flag and the path text of its data ("-" without data).
struct Heard {
    dvrNotifyFlag flag;
    std::string path;

    bool operator==(Heard const& other) const { return flag == other.flag && path == other.path; }
};

inline std::ostream& operator<<(std::ostream& out, Heard const& heard)
{
    return out << heard.flag << ":" << heard.path;
}

// Records the notifications of the nodes it watches. Safe to call from any thread.
class NotifyLog : public dvrObserver {
public:
    ~NotifyLog() override { detachNotifiers(); }

    // Observes node for the flags of the entity tree.
    void watch(dvrNotifier& node)
    {
        for (dvrNotifyFlag flag : {DVR_NOTIFY_DESTROYED, DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED,
                                   DVR_NOTIFY_PROPERTY_UPDATED, DVR_NOTIFY_MASTER_CHANGED, DVR_NOTIFY_ENTITY_INIT})
            node.addObserver(this, flag);
    }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        auto const* node = dynamic_cast<dvrEntityNode const*>(data);
        std::lock_guard lock(m_mutex);
        m_heard.push_back({flag, node == nullptr ? "-" : node->getPath().getPathText().getUTF8()});
    }

    std::vector<Heard> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_heard, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Heard> m_heard;
};

// Adds an initialised or uninitialised Item under a name (with an optional host) and answers it.
inline dvrSharedObject<Item> addItem(dvrEntityGroup<Item>& group, dvr::UString const& name, bool initialized,
                                     boost::optional<dvr::UString> const& host = boost::none)
{
    return group.add(name, host, initialized).dynamicCast<Item>();
}

} // namespace entity_fixture
