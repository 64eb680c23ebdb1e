// analytics::RemoteLink: what a mirrored analytics object asks of the link to the recorder that runs
// the object it mirrors.
#pragma once

class dvrCommand;

namespace analytics {

class BaseObject;

// The link side of a mirror (an analytics object shown here for an object of another recorder),
// implemented by the recorder link and handed to the mirror when the link makes it
// (BaseObject::setRemoteLink). Owned by the mirror. Any thread; an implementation guards itself.
class RemoteLink {
public:
    virtual ~RemoteLink() = default;

    // Sends a "set" line given to the mirror to the other recorder, for its object: nothing when a
    // part of it holds a line break (it would run further lines there), when the link is not up,
    // or after the link went away.
    virtual void forwardSet(dvrCommand const& command) = 0;
    // Asks the other recorder for a complete settings stream again. While the link is down the
    // standing request stays: it is sent again, and starts a complete stream, after the next login.
    virtual void renewSettings() = 0;
    // A user deleted the mirror here: deletes the object on the other recorder (nothing while the
    // link is down).
    virtual void deleteRemote() = 0;
};

} // namespace analytics
