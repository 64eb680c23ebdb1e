// dvrParentheziser: the small expression tree from which WHERE clauses are written.
#pragma once

#include "text/ustring.h"

#include <vector>

// A node: a leaf holds one term; a group joins its children with its word ("AND", "OR"). A plain
// value; copying copies the subtree.
class dvrParentheziser {
public:
    dvrParentheziser(dvr::UString text, bool leaf) : m_text(std::move(text)), m_leaf(leaf) {}

    // Leaves in the subtree (this node counts when it is a leaf).
    unsigned countLeaves() const;

    // The expression: a leaf's term; for a group, its children that hold leaves joined by
    // " word ", in parentheses only when there is more than one leaf, so a group around a single
    // child adds nothing and parentheses never double. Empty for a group without leaves.
    dvr::UString toString() const;

    std::vector<dvrParentheziser> m_children;

private:
    std::string text() const;

    dvr::UString m_text;
    bool m_leaf;
};
