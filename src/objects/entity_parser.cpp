// Applying entity rows to the entity tree, with the per-thread record of the change being applied.
#include "objects/entity_parser.h"

#include "basics/url_encoding.h"
#include "objects/entity_serializer.h"
#include "objects/property_interface.h"
#include "tools/serializable_parameters.h"

#include <wx/log.h>

#include <cstring>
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
        if (stop > start)
            rows.push_back(dvr::UString::fromUTF8(bytes.substr(start, stop - start)));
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
    dvrSharedObject<dvrEntity> pending;
    bool skipping = false;

    // Initialises the entity whose rows have been applied, which announces it when it is new.
    auto const finishPending = [&] {
        if (!pending)
            return;
        {
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{pending->getPath(), "+"});
            pending->init();
        }
        pending = dvrSharedObject<dvrEntity>();
    };

    for (dvr::UString const& row : rows) {
        char const kind = row[0];
        std::size_t const equals = row.find('=', 1);
        dvr::UString const pathText = equals == dvr::UString::npos ? row.substr(1) : row.substr(1, equals - 1);
        boost::optional<dvr::UString> const rawValue =
            equals == dvr::UString::npos ? boost::none : boost::make_optional(row.substr(equals + 1));
        dvrEntityPath const path =
            dvrEntitySerializer::translatePath(dvrEntityPath(pathText), remotePrefix, localPrefix);

        if (pending) {
            bool const ownProperty = kind == '=' && path.getParent().getPathText() == pending->getPath().getPathText();
            if (!ownProperty)
                finishPending();
        }

        switch (kind) {
        case '+': {
            if (skipping || (access == dvrEntityAccess::checked && path.isChildOf(errorsPath)))
                break;
            dvrAutoFlagger<dvrEntityEvent> const flag(current, dvrEntityEvent{path, "+"});
            bool created = false;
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
            dvrSharedObject<dvrEntity> holder;
            dvrPropertyInterface* property = nullptr;
            if (access == dvrEntityAccess::checked)
                property = manager->findChangeableProperty(path, holder);
            else
                property = dynamic_cast<dvrPropertyInterface*>(manager->findChild(path, holder));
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
}
