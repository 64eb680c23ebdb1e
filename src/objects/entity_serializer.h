// dvrEntitySerializer and its variants: write nodes of the entity tree as entity rows.
#pragma once

#include "objects/entity_path.h"
#include "objects/entity_processor.h"

#include <iosfwd>
#include <set>

class dvrEntity;

// Writes the nodes it is given as entity rows, one per line, onto a stream it does not own:
// a property as the property prefix ("="), its path text, "=", its percent-encoded text form and the
// terminator; an entity (the root too) as the entity prefix ("+" or "-"), its path text, whatever
// onAboutToFinishEntity adds, and the terminator; a group writes nothing. Driven over a subtree by the
// subtree's for_each, it writes the subtree's rows in the walk's order, leaving out what the calling
// login may not see. Rows carry each node's own path; nothing is translated when writing.
//
// Holds no lock; property values are read under their own locks. One thread at a time.
class dvrEntitySerializer : public dvrEntityProcessor {
public:
    // The stream must outlive the serializer. The two prefix paths (the link's local and remote
    // paths) are accepted for the links' sake; no row writer reads them.
    dvrEntitySerializer(std::ostream& stream, dvr::UString const& entityPrefix, dvr::UString const& propertyPrefix,
                        dvr::UString const& terminator, dvrEntityPath const& localPrefix,
                        dvrEntityPath const& remotePrefix);

    void process(dvrEntityNode const& node) override;

    // Called after an entity row's path, before its terminator. Writes nothing here.
    virtual void onAboutToFinishEntity(dvrEntity const* entity, std::ostream& stream) const;

    // path moved from below `from` to below `to`: the text of `to` followed by path's text after the
    // length of from's text. A path that is not strictly below `from` (every path is below the root)
    // comes back unchanged, and so does `from` itself.
    static dvrEntityPath translatePath(dvrEntityPath const& path, dvrEntityPath const& from, dvrEntityPath const& to);

protected:
    std::ostream& m_stream;
    dvr::UString const m_entityPrefix;
    dvr::UString const m_propertyPrefix;
    dvr::UString const m_terminator;
};

// For the first rows served to an observer: a system error's row gets "=readOnly" when the calling
// login lacks the right "c_acksystemerrors", so that the observing side cannot acknowledge it.
class dvrRemoteEntitySerializer : public dvrEntitySerializer {
public:
    using dvrEntitySerializer::dvrEntitySerializer;

    void onAboutToFinishEntity(dvrEntity const* entity, std::ostream& stream) const override;
};

// For the entity file: leaves out every node at or below an id whose host part names another
// recorder, so entities mirrored from elsewhere never reach the file.
class dvrLocalEntitySerializer : public dvrEntitySerializer {
public:
    using dvrEntitySerializer::dvrEntitySerializer;

    void process(dvrEntityNode const& node) override;
};

// Leaves out the nodes whose path texts are in a set (their members' rows are still written). The set
// is not owned and must outlive the serializer.
class dvrExcludingEntitySerializer : public dvrEntitySerializer {
public:
    dvrExcludingEntitySerializer(std::ostream& stream, dvr::UString const& entityPrefix,
                                 dvr::UString const& propertyPrefix, dvr::UString const& terminator,
                                 dvrEntityPath const& localPrefix, dvrEntityPath const& remotePrefix,
                                 std::set<dvr::UString> const* excluded);

    void process(dvrEntityNode const& node) override;

private:
    std::set<dvr::UString> const* m_excluded;
};
