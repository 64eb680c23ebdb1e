// The choice lists of settings that name a user account, a permission group or a link to a remote
// recorder, filled from the core's current lists.
#pragma once

#include "objects/setting.h"

class dvrCore;

// Each filler appends the "none" entry ("---", "--none--": the setting names nothing) and then one
// (label, name) entry per item, in the order of the underlying list, unsorted and unfiltered. A
// second fill on the same list appends a second complete list.
//
// The core makes the three fillers, keeps them for its life and deletes them; settings refer to them
// without owning them. Stateless: any thread may fill, reading copies of the core's lists.

// The user accounts of the core's user manager: (label, object name).
class UserFiller : public dvr::OptionFiller {
public:
    explicit UserFiller(dvrCore* core) : m_core(core) {}
    void fill(dvr::ChoiceList& list) const override;

private:
    dvrCore* const m_core; // not owned
};

// The permission groups of the core's group manager: (label, object name).
class GroupFiller : public dvr::OptionFiller {
public:
    explicit GroupFiller(dvrCore* core) : m_core(core) {}
    void fill(dvr::ChoiceList& list) const override;

private:
    dvrCore* const m_core; // not owned
};

// The links to remote recorders among the core's devices: (label, or the name when the label is
// empty; name).
class RemoteFiller : public dvr::OptionFiller {
public:
    explicit RemoteFiller(dvrCore* core) : m_core(core) {}
    void fill(dvr::ChoiceList& list) const override;

private:
    dvrCore* const m_core; // not owned
};
