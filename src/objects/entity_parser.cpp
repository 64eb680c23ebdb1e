// Applying entity rows to the entity tree, with the per-thread record of the change being applied.
#include "objects/entity_parser.h"

#include "basics/url_encoding.h"
#include "objects/entity_serializer.h"
#include "objects/property_interface.h"
#include "tools/serializable_parameters.h"

#include <wx/log.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dvr {

TLS<dvrEntityEvent> g_currentEntityEvent;
TLS<std::set<UString>> g_visitedHosts;

} // namespace dvr

namespace {

// The rows of a text: the pieces between runs of carriage returns and line feeds, never empty.
std::vector<dvr::UString> splitRows(dvr::UString const& text)
{
    std::vector<dvr::UString> rows;
    std::string const& bytes = text.getUTF8();
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t const end = bytes.find_first_of("\r\n", start);
        std::size_t const stop = end == std::string::npos ? bytes.size() : end;
        // A row of nothing but a byte-order mark is empty once the text drops the mark.
        dvr::UString row = dvr::UString::fromUTF8(bytes.substr(start, stop - start));
        if (!row.empty())
            rows.push_back(std::move(row));
        start = stop + 1;
    }
    return rows;
}

// Gives the thread back the visited hosts it had before the batch.
class VisitedHostsRestorer {
public:
    explicit VisitedHostsRestorer(std::set<dvr::UString>& hosts) : m_hosts(hosts), m_saved(hosts) {}
    ~VisitedHostsRestorer() { m_hosts = std::move(m_saved); }
    VisitedHostsRestorer(VisitedHostsRestorer const&) = delete;
    VisitedHostsRestorer& operator=(VisitedHostsRestorer const&) = delete;

private:
    std::set<dvr::UString>& m_hosts;
    std::set<dvr::UString> m_saved;
};

// New entities of one group, made outside the tree from consecutive "+" rows and put into the group
// together: one change of the group's map for the whole run instead of one per row, each of which
// copies the map. An entity of the batch takes its property rows while it is outside the tree; the
// batch holds back the changes they make (DVR_NOTIFY_PROPERTY_UPDATED) with the entity event current at
// each. putIn then adds the entities and, for each in row order, raises its held-back changes under
// their events and initialises it, which announces it, under its "+" row's event: observers hear what
// applying the rows one by one would have let them hear, in the same order, only later and with the
// whole run already in the group's map. Lives within one parseEntityCmd, on its thread, under the
// manager's mutex.
class NewEntityBatch : public dvrObserver {
public:
    NewEntityBatch() = default;
    ~NewEntityBatch() override { detachNotifiers(); }
    NewEntityBatch(NewEntityBatch const&) = delete;
    NewEntityBatch& operator=(NewEntityBatch const&) = delete;

    // The entity of a "+" row at path, made outside the tree and taken into the batch, when it can
    // join: path's parent is a group (findGroupOf) that has no element with that id, and when the
    // batch holds entities already, it is their group and none of them has that id. Empty otherwise:
    // the row is then for putIn and the plain path.
    dvrSharedObject<dvrEntity> take(dvrEntityManager& manager, dvrEntityPath const& path)
    {
        if (!m_waiting.empty() && path.getParent().getPathText() != m_groupPath.getPathText())
            return dvrSharedObject<dvrEntity>();
        dvrSharedObject<dvrEntity> holder;
        dvrEntityGroupInterface* const group = manager.findGroupOf(path, holder);
        dvrEntityId const id(path);
        if (group == nullptr || (m_group != nullptr && group != m_group) || m_ids.count(id) != 0 ||
            group->getGenericMember(id))
            return dvrSharedObject<dvrEntity>();
        std::unique_ptr<dvrEntity> made = group->createChild(id, false);
        if (!made)
            return dvrSharedObject<dvrEntity>();
        if (m_group == nullptr) {
            m_group = group;
            m_groupHolder = holder;
            m_groupPath = path.getParent();
        }
        dvrSharedObject<dvrEntity> const entity(made.release());
        entity->addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
        m_waiting.push_back(Waiting{entity, {}});
        m_ids.insert(id);
        return entity;
    }

    // Puts the batch's entities into their group, then for each that joined, in row order, raises
    // its held-back changes and initialises it. An entity whose id another thread gave an element
    // meanwhile stays outside, unheard, as add leaves a second element with a taken id. Nothing
    // happens for an empty batch.
    void putIn(dvrEntityEvent& current)
    {
        if (m_waiting.empty())
            return;
        std::vector<Waiting> const waiting = std::move(m_waiting);
        dvrSharedObject<dvrEntity> const groupHolder = m_groupHolder;
        dvrEntityGroupInterface* const group = m_group;
        m_waiting.clear();
        m_ids.clear();
        m_group = nullptr;
        m_groupHolder = dvrSharedObject<dvrEntity>();

        std::vector<dvrSharedObject<dvrEntity>> entities;
        entities.reserve(waiting.size());
        for (Waiting const& entry : waiting) {
            entry.entity->removeObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
            entities.push_back(entry.entity);
        }
        std::vector<dvrSharedObject<dvrEntity>> const held = group->addAllGeneric(entities);
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            dvrEntity& entity = *entities[i];
            if (held[i] != entities[i])
                continue;
            for (HeldChange const& change : waiting[i].changes) {
                dvrAutoFlagger<dvrEntityEvent> const flag(current, change.event);
                entity.notify(DVR_NOTIFY_PROPERTY_UPDATED, change.node);
            }
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{entity.getPath(), "+"});
            entity.init();
        }
    }

    // Holds back a change of a waiting entity's property with the thread's current entity event.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (flag != DVR_NOTIFY_PROPERTY_UPDATED || data == nullptr)
            return;
        for (auto entry = m_waiting.rbegin(); entry != m_waiting.rend(); ++entry) {
            if (notifier == static_cast<dvrNotifier*>(entry->entity.operator->())) {
                entry->changes.push_back(HeldChange{data, *dvr::g_currentEntityEvent});
                return;
            }
        }
    }

private:
    struct HeldChange {
        dvrNotifyData* node; // a node of the entity, living as long as the entity
        dvrEntityEvent event;
    };
    struct Waiting {
        dvrSharedObject<dvrEntity> entity;
        std::vector<HeldChange> changes;
    };

    dvrEntityGroupInterface* m_group = nullptr; // the group of the entities; null while there are none
    dvrSharedObject<dvrEntity> m_groupHolder;   // keeps the group's owning entity alive
    dvrEntityPath m_groupPath;
    std::vector<Waiting> m_waiting;
    std::set<dvrEntityId> m_ids;
};

} // namespace

void parseEntityCmd(char const* text, unsigned maxLength, boost::optional<dvr::UString> originHost,
                    dvrEntityPath const& localPrefix, dvrEntityPath const& remotePrefix,
                    std::set<dvr::UString>* createdPaths, dvrEntityAccess access)
{
    if (text == nullptr)
        return;
    std::vector<dvr::UString> const rows =
        splitRows(dvr::UString::fromLegacy(std::string(text, ::strnlen(text, maxLength))));

    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return;

    dvr::UString const localHost = dvrEntityId::getLocalHostId();
    std::set<dvr::UString>& visited = *dvr::g_visitedHosts;
    VisitedHostsRestorer const restorer(visited);
    visited.clear();
    if (originHost)
        visited.insert(*originHost);

    dvrEntityEvent& current = *dvr::g_currentEntityEvent;
    dvrEntityPath const errorsPath(dvr::UString("errors"));
    NewEntityBatch batch;
    // The entity whose property rows may follow; outside the tree while it waits in the batch.
    dvrSharedObject<dvrEntity> pending;
    bool pendingInBatch = false;
    bool skipping = false;

    // Initialises the entity whose rows have been applied, which announces it when it is new; one in
    // the batch is initialised when the batch is put in.
    auto const finishPending = [&] {
        if (pending && !pendingInBatch) {
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{pending->getPath(), "+"});
            pending->init();
        }
        pending = dvrSharedObject<dvrEntity>();
        pendingInBatch = false;
    };

    for (dvr::UString const& row : rows) {
        char const kind = row[0];
        std::size_t const equals = row.find('=', 1);
        dvr::UString const pathText = equals == dvr::UString::npos ? row.substr(1) : row.substr(1, equals - 1);
        std::optional<dvr::UString> const rawValue =
            equals == dvr::UString::npos ? std::nullopt : std::make_optional(row.substr(equals + 1));
        dvrEntityPath const path =
            dvrEntitySerializer::translatePath(dvrEntityPath(pathText), remotePrefix, localPrefix);

        bool const ownProperty =
            pending && kind == '=' && path.getParent().getPathText() == pending->getPath().getPathText();
        if (pending && !ownProperty)
            finishPending();
        // Any other row than a "+" row (which may join the batch) and a property row of the batch's
        // last entity puts the batch in first, so it finds the tree as the rows before it left it.
        if (kind != '+' && !(ownProperty && pendingInBatch))
            batch.putIn(current);

        switch (kind) {
        case '+': {
            if (skipping || (access == dvrEntityAccess::checked && path.isChildOf(errorsPath))) {
                batch.putIn(current);
                break;
            }
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{path, "+"});
            bool created = false;
            pending = batch.take(*manager, path);
            if (!pending) {
                batch.putIn(current);
                pending = batch.take(*manager, path);
            }
            pendingInBatch = static_cast<bool>(pending);
            if (pendingInBatch)
                created = true;
            else
                pending = manager->add(path, false, &created);
            if (createdPaths != nullptr)
                createdPaths->insert(path.getPathText());
            if (!pending || !created || !rawValue)
                break;
            // Only an entity this row created may be marked: a peer must not freeze an entity that
            // was here before.
            boost::optional<std::string> const mark = dvr::urlDecode(rawValue->getUTF8());
            if (mark && *mark == "readOnly")
                pending->setReadOnly();
            break;
        }
        case '-': {
            if (skipping)
                break;
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{path, "-"});
            manager->remove(path, false);
            break;
        }
        case '=': {
            if (skipping || !rawValue)
                break;
            boost::optional<std::string> const decoded = dvr::urlDecode(rawValue->getUTF8());
            if (!decoded) {
                wxLogError("Syntax error decoding row: %s", wxString::FromUTF8(row.getUTF8()));
                break;
            }
            dvr::UString const value = dvr::UString::fromUTF8(*decoded);
            // A property of an entity waiting in the batch is found in that entity, outside the tree.
            dvrEntity& scope = ownProperty && pendingInBatch ? *pending : static_cast<dvrEntity&>(*manager);
            dvrSharedObject<dvrEntity> holder;
            dvrPropertyInterface* property = nullptr;
            if (access == dvrEntityAccess::checked)
                property = scope.findChangeableProperty(path, holder);
            else
                property = dynamic_cast<dvrPropertyInterface*>(scope.findChild(path, holder));
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{path, value});
            if (property != nullptr)
                property->deserialize(value);
            break;
        }
        case '@': {
            dvr::SerializableParameters header;
            if (!header.deserialize(row.substr(1).getUTF8()))
                break;
            auto const hosts = header.try_find("visitedhosts");
            if (!hosts)
                break;
            visited.clear();
            visited.insert(hosts->begin(), hosts->end());
            skipping = visited.count(localHost) != 0;
            break;
        }
        default:
            break;
        }
    }
    finishPending();
    batch.putIn(current);
}
