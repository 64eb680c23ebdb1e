// dvrEntityPath: the address of a node of the entity tree, the id texts of its steps joined by "/".
#pragma once

#include "objects/entity_id.h"

// The address of a node: the path text (the id texts of the steps from the top down, joined by "/",
// with no leading or trailing "/"), together with the id of the last step, which a path hands out
// wherever an id is expected. The root is the empty path. "errors" is the group of system errors,
// "errors/conf-corruption@12345" an error in it and "errors/conf-corruption@12345/resolved" one of
// that error's properties.
//
// Two paths denote the same node when their path texts are equal (operator== and !=); the id
// operations (getName, getHost, str and the ordering) are those of the last step.
//
// A plain value: copy it between threads freely; one object must not be used by two threads at once.
class dvrEntityPath : public dvrEntityId {
public:
    // The root.
    dvrEntityPath() = default;

    // Parses a path text, which is kept unchanged; the last step is the text after the last "/" (the
    // whole text without "/"). A text ending in "/" has a last step with the empty id.
    explicit dvrEntityPath(dvr::UString const& text);

    // The path of the child with `id` under `parent`: the parent's text, "/" unless the parent is the
    // root, and the id's text.
    dvrEntityPath(dvrEntityPath const& parent, dvrEntityId const& id);

    // The path text.
    dvr::UString const& getPathText() const { return m_pathText; }

    // True for the root, the empty path.
    bool isRoot() const { return m_pathText.empty(); }

    // The child path with `id` as its last step, as the constructor from parent and id builds it.
    dvrEntityPath getChild(dvrEntityId const& id) const;

    // The path without its last step; a path of one step, and the root itself, have the root as parent.
    dvrEntityPath getParent() const;

    // True when this path lies anywhere below `other` (at any depth), judged byte by byte on the
    // texts: every path, the root included, lies below the root; otherwise this text must start
    // with other's text followed by "/". A path is not below itself, and "errorsx" is not below
    // "errors".
    bool isChildOf(dvrEntityPath const& other) const;

    bool operator==(dvrEntityPath const& other) const { return m_pathText == other.m_pathText; }
    bool operator!=(dvrEntityPath const& other) const { return m_pathText != other.m_pathText; }

private:
    dvr::UString m_pathText;
};
