// Applying entity rows to the tree (parseEntityCmd), and the per-thread record of the change being
// applied, by which change outputs recognise changes that came from a peer.
#pragma once

#include "objects/entity_manager.h"
#include "objects/entity_path.h"
#include "runtime/tls.h"

#include <boost/optional/optional.hpp>

#include <set>

// One change as the row parser applies it: the path of the entity or property, and "+" for an entity
// created or initialised, "-" for one removed, or a property's decoded value text. Equal when the
// path texts and the texts are equal byte by byte.
struct dvrEntityEvent {
    dvrEntityPath path;
    dvr::UString text;

    bool operator==(dvrEntityEvent const& other) const
    {
        return path.getPathText() == other.path.getPathText() && text == other.text;
    }
    bool operator!=(dvrEntityEvent const& other) const { return !(*this == other); }
};

// Sets a variable for its scope: keeps the old value, assigns the new one, and assigns the old one
// back when it goes.
template <typename T> class dvrAutoFlagger {
public:
    dvrAutoFlagger(T& target, T const& value) : m_target(target), m_old(target) { m_target = value; }
    ~dvrAutoFlagger() { m_target = m_old; }
    dvrAutoFlagger(dvrAutoFlagger const&) = delete;
    dvrAutoFlagger& operator=(dvrAutoFlagger const&) = delete;

private:
    T& m_target;
    T const m_old;
};

namespace dvr {

// The calling thread's current entity event: set by parseEntityCmd around each change it makes,
// empty path and text otherwise. Each thread has its own.
extern TLS<dvrEntityEvent> g_currentEntityEvent;

// The host ids the rows being applied on the calling thread have passed through (a sorted set): the
// origin of the rows and the hosts of their "visitedhosts" header. Empty outside parseEntityCmd.
extern TLS<std::set<UString>> g_visitedHosts;

} // namespace dvr

// Applies the entity rows in the first maxLength bytes of text (fewer when a zero byte comes first)
// to the tree of the entity manager, under its mutex held for reading; without a manager nothing
// happens. Rows are split at carriage returns and line feeds (runs count as one):
//   "+path"           adds the entity (not initialised until its property rows are applied: it is
//                     initialised, and so announced, before the next row that is not one of its
//                     property rows and at the end); "+path=readOnly" (value percent-decoded) also
//                     marks it read-only, but only when the row created it;
//   "-path"           removes the entity when the calling login may change it;
//   "=path=value"     sets the property from the percent-decoded value; a value that does not
//                     decode is logged as "Syntax error decoding row: <row>" and the row dropped;
//   "@params"         a parameter string whose key "visitedhosts" lists the hosts the following
//                     rows have passed; they are skipped when this recorder is among them.
// Other rows, rows naming nothing and rows of the wrong kind are dropped silently; the rows around a
// bad row are applied all the same. Nothing is reported.
//
// A run of "+" rows of new entities of one group (each followed by its own property rows) is put into
// the group in one change of its map (dvrEntityGroupInterface::addAllGeneric), so loading a group of n
// entities costs time linear in n. Such an entity takes its property rows before it joins the tree.
// When the run ends (at the first row that does not continue it, or at the end) the entities join, and
// observers hear for each, in row order, the changes of its property rows (DVR_NOTIFY_PROPERTY_UPDATED)
// and its announcement (DVR_NOTIFY_CHILD_ADDED), each with the thread's entity event of its row, as
// they would have row by row; only the group's map then already holds the whole run.
//
// originHost is the host id of the peer the rows came from (none for the entity file); it starts the
// thread's visited hosts, which are restored when the call returns. Paths below remotePrefix are
// moved below localPrefix before they are applied. When createdPaths is given, the path text of every
// entity row applied goes into it. With checked access (rows a server receives from a client) a
// property row changes only properties of entities the calling login may change, and entity rows
// below "errors" are refused; rows a link receives from its own server, the entity file and the
// system's own code are trusted.
void parseEntityCmd(char const* text, unsigned maxLength, boost::optional<dvr::UString> originHost,
                    dvrEntityPath const& localPrefix, dvrEntityPath const& remotePrefix,
                    std::set<dvr::UString>* createdPaths, dvrEntityAccess access = dvrEntityAccess::trusted);
