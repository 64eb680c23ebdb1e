// dvrEntityGroup<T>: a member of an entity holding child entities of one type in a copy-on-write map.
#pragma once

#include "objects/entity_group_interface.h"
#include "objects/entity_processor.h"
#include "runtime/mutex.h"

#include <wx/debug.h>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// A group of child entities of type T (a dvrEntity), each under its id: the manager's "sessions",
// "errors" and "analytics_responses", a session's contexts and cameras.
//
// The children live in an immutable map behind a shared handle. A change (add, addAll, remove,
// clear) takes the group's write lock, copies the map, edits the copy and swaps it in; readers (walks,
// lookups, getElements) take no group lock, only copy the handle, and then work on that snapshot,
// which keeps its elements alive and does not see later changes. So a long walk never waits for a
// change and a change never waits for a walk; a change costs a copy of the map, so many elements are
// put in with one addAll rather than one add each, which would make filling a group quadratic.
//
// The group observes its elements for DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED,
// DVR_NOTIFY_PROPERTY_UPDATED and DVR_NOTIFY_ENTITY_INIT and passes the first three from below upward
// (dvrEntityNode). It announces an element with DVR_NOTIFY_CHILD_ADDED when the element joins
// initialised or, having joined uninitialised, when it is initialised (its DVR_NOTIFY_ENTITY_INIT), and
// a removal with DVR_NOTIFY_CHILD_REMOVED. Notifications and the registration with a new element happen
// after the lock is released, synchronously on the changing thread, so observers may use the group
// again.
//
// A plain data member of its owning entity, living as long as it. Any thread may use it.
template <typename T> class dvrEntityGroup : public dvrEntityGroupInterface {
    static_assert(std::is_base_of_v<dvrEntity, T>, "group elements are entities");

public:
    using ElementMap = std::map<dvrEntityId, dvrSharedObject<T>>;

    // Makes the element that createChild builds at a path with an initialised state. Without one the
    // group constructs T(path, initialised); a group whose element type is made in a higher layer
    // (the playback sessions) is given the maker instead.
    using Factory = std::function<std::unique_ptr<T>(dvrEntityPath const& path, bool initialized)>;

    // An empty group at owner's path plus name, registered with owner. Raises nothing.
    dvrEntityGroup(dvrEntity* owner, dvr::UString const& name, Factory factory = {})
        : dvrEntityGroupInterface(owner, name), m_factory(std::move(factory))
    {
    }

    // Raises DVR_NOTIFY_DESTROYED, detaches its observers and stops observing its elements; the
    // elements nobody else holds are destroyed with the map.
    ~dvrEntityGroup() override
    {
        notify(DVR_NOTIFY_DESTROYED);
        detachObservers();
        detachNotifiers();
    }

    // The current map. The snapshot never changes; later changes of the group replace the map.
    dvrSharedObject<ElementMap const> getElements() const { return m_children; }

    // Puts element (which must hold an element) into the group under the id of its path. Answers the
    // element held under that id afterwards: element when it joined, else the one that already had
    // the id; element then stays outside and nothing is raised.
    dvrSharedObject<T> add(dvrSharedObject<T>& element)
    {
        if (!element) {
            wxFAIL_MSG("an empty element cannot join an entity group");
            return dvrSharedObject<T>();
        }
        dvrEntityId const id = element->getPath();
        {
            dvrMutexLocker lock(m_lock);
            dvrSharedObject<ElementMap const> const current = m_children;
            auto const found = current->find(id);
            if (found != current->end())
                return found->second;
            auto changed = std::make_unique<ElementMap>(*current);
            changed->emplace(id, element);
            m_children = dvrSharedObject<ElementMap const>(changed.release());
        }
        welcome(*element);
        return element;
    }

    // Puts the elements into the group with one copy of the map, in order. Answers, at the position
    // of each element, the element held under its id afterwards: the element when it joined, else the
    // one that already had the id (also an earlier element of this call), which stays; an empty
    // handle for an empty element. After the lock is let go, each element that joined is registered
    // with and, when initialised, announced in the given order, as add does; every observer then sees
    // the map with all the elements that joined.
    std::vector<dvrSharedObject<T>> addAll(std::vector<dvrSharedObject<T>> const& elements)
    {
        std::vector<dvrSharedObject<T>> held(elements.size());
        std::vector<T*> joined;
        {
            dvrMutexLocker lock(m_lock);
            auto changed = std::make_unique<ElementMap>(*m_children);
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (!elements[i]) {
                    wxFAIL_MSG("an empty element cannot join an entity group");
                    continue;
                }
                auto const [where, inserted] = changed->emplace(dvrEntityId(elements[i]->getPath()), elements[i]);
                held[i] = where->second;
                if (inserted)
                    joined.push_back(elements[i].operator->());
            }
            if (!joined.empty())
                m_children = dvrSharedObject<ElementMap const>(changed.release());
        }
        for (T* const element : joined)
            welcome(*element);
        return held;
    }

    std::vector<dvrSharedObject<dvrEntity>>
    addAllGeneric(std::vector<dvrSharedObject<dvrEntity>> const& elements) override
    {
        std::vector<dvrSharedObject<T>> typed;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (dvrSharedObject<T> element = elements[i].template dynamicCast<T>()) {
                typed.push_back(std::move(element));
                positions.push_back(i);
            }
        }
        std::vector<dvrSharedObject<T>> const held = addAll(typed);
        std::vector<dvrSharedObject<dvrEntity>> answers(elements.size());
        for (std::size_t k = 0; k < positions.size(); ++k)
            answers[positions[k]] = held[k];
        return answers;
    }

    using dvrEntityGroupInterface::add;
    dvrSharedObject<dvrEntity> add(boost::optional<dvr::UString> const& name, boost::optional<dvr::UString> const& host,
                                   bool initialized, bool* created = nullptr) override
    {
        if (created != nullptr)
            *created = false;
        if (name)
            return addNew(dvrEntityId(*name, host), initialized, created);

        // The lowest number free in one snapshot; a number another thread takes meanwhile is skipped.
        dvrSharedObject<ElementMap const> const snapshot = m_children;
        int counter = 1;
        for (;;) {
            dvrEntityId id;
            do {
                id = dvrEntityId(dvr::UString::format("%d", counter), host);
                ++counter;
            } while (snapshot->find(id) != snapshot->end());
            bool made = false;
            dvrSharedObject<dvrEntity> held = addNew(id, initialized, &made);
            if (made || !held) {
                if (created != nullptr)
                    *created = made;
                return held;
            }
        }
    }

    dvrSharedObject<dvrEntity> remove(dvrEntityId const& id, bool force) override
    {
        dvrSharedObject<T> removed;
        {
            dvrMutexLocker lock(m_lock);
            dvrSharedObject<ElementMap const> const current = m_children;
            auto const found = current->find(id);
            if (found == current->end())
                return dvrSharedObject<dvrEntity>();
            if (!force && found->second && found->second->permissions() != DVR_ENTITY_CHANGEABLE)
                return dvrSharedObject<dvrEntity>();
            removed = found->second;
            if (removed)
                removed->removeObservers(this);
            auto* const changed = new ElementMap(*current);
            changed->erase(id);
            m_children = dvrSharedObject<ElementMap const>(changed);
        }
        if (removed)
            notify(DVR_NOTIFY_CHILD_REMOVED, removed.operator->());
        return removed;
    }

    void clear() override
    {
        dvrSharedObject<ElementMap const> old;
        {
            dvrMutexLocker lock(m_lock);
            old = m_children;
            m_children = dvrSharedObject<ElementMap const>(new ElementMap);
        }
        for (auto const& [id, element] : *old) {
            if (!element)
                continue;
            element->removeObservers(this);
            notify(DVR_NOTIFY_CHILD_REMOVED, element.operator->());
        }
    }

    dvrSharedObject<dvrEntity> getGenericMember(dvrEntityId const& id) const override
    {
        dvrSharedObject<ElementMap const> const snapshot = m_children;
        auto const found = snapshot->find(id);
        if (found == snapshot->end())
            return dvrSharedObject<dvrEntity>();
        return found->second;
    }

    std::unique_ptr<dvrEntity> createChild(dvrEntityId const& id, bool initialized) const override
    {
        return makeChild(getPath().getChild(id), initialized);
    }

    // Visits the group (unless hidden), then in id order every element that is initialised and not
    // hidden, with its subtree, from a snapshot taken after the group was processed.
    void for_each(dvrEntityProcessor& processor) const override
    {
        if (permissions() == DVR_ENTITY_HIDDEN)
            return;
        processor.process(*this);
        dvrSharedObject<ElementMap const> const snapshot = m_children;
        for (auto const& [id, element] : *snapshot) {
            if (!element || !element->isInitialized() || element->permissions() == DVR_ENTITY_HIDDEN)
                continue;
            element->for_each(processor);
        }
    }

    // Passes changes from below upward, and turns the initialisation of an element below this group
    // into DVR_NOTIFY_CHILD_ADDED with the element as data.
    using dvrEntityGroupInterface::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        dvrEntityGroupInterface::receiveNotify(notifier, flag, data);
        if (notifier == nullptr || flag != DVR_NOTIFY_ENTITY_INIT)
            return;
        auto* const entity = dynamic_cast<dvrEntity*>(notifier);
        if (entity != nullptr && entity->getPath().isChildOf(getPath()))
            notify(DVR_NOTIFY_CHILD_ADDED, entity);
    }

private:
    // Observes an element that has just joined and announces it when it is initialised.
    void welcome(T& element)
    {
        element.addObserver(this, DVR_NOTIFY_CHILD_ADDED);
        element.addObserver(this, DVR_NOTIFY_CHILD_REMOVED);
        element.addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
        element.addObserver(this, DVR_NOTIFY_ENTITY_INIT);
        if (element.isInitialized())
            notify(DVR_NOTIFY_CHILD_ADDED, &element);
    }

    std::unique_ptr<T> makeChild(dvrEntityPath const& path, bool initialized) const
    {
        if (m_factory)
            return m_factory(path, initialized);
        if constexpr (std::is_constructible_v<T, dvrEntityPath const&, bool>)
            return std::make_unique<T>(path, initialized);
        wxFAIL_MSG("an entity group without a way to make its elements");
        return nullptr;
    }

    // Makes the element with id and adds it; created tells whether the answer is the new element.
    dvrSharedObject<dvrEntity> addNew(dvrEntityId const& id, bool initialized, bool* created)
    {
        std::unique_ptr<dvrEntity> child = createChild(id, initialized);
        if (dynamic_cast<T*>(child.get()) == nullptr)
            return dvrSharedObject<dvrEntity>();
        dvrSharedObject<T> fresh(static_cast<T*>(child.release()));
        dvrSharedObject<T> held = add(fresh);
        if (created != nullptr)
            *created = held == fresh;
        return held;
    }

    Factory const m_factory;
    dvrMutex m_lock{false}; // taken for writing by every change; readers never take it
    dvrSharedObject<ElementMap const> m_children{new ElementMap};
};
