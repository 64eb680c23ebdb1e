// dvr::SystemWindowServices: what the about, feedback, restart and system errors windows ask of the
// program above them: the about page's items, the build's version and identifier, the language in
// use, the restart and the names of connected recorders. about::AboutItem: one item of the about page.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <cstdint>
#include <vector>

namespace about {

enum class AboutItemType : std::int32_t {
    Text = 0,      // a line of text
    Title = 1,     // the title of the page
    LineBreak = 2, // a break between groups of lines
    Link = 3,      // a label and a target
};

// One item. id is "started" for the start time, "uptime" for the uptime, empty otherwise.
struct AboutItem {
    AboutItem(AboutItemType type_, dvr::UString const& text_, dvr::UString const& link_, dvr::UString const& id_)
        : type(type_), text(text_), link(link_), id(id_)
    {
    }

    AboutItemType type;
    dvr::UString text;
    dvr::UString link;
    dvr::UString id;
};

} // namespace about

namespace dvr {

// Implemented by the program's start-up and installed there. A program without it (the tests of the
// areas below) gets the stand-in: no about items, empty texts, no connected recorder and a restart
// that does nothing. Page threads call it.
class SystemWindowServices {
public:
    static constexpr char serviceName[] = "services of the system windows";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static SystemWindowServices& standIn();

    // The about page of the web pages (documents as links), as it stands now.
    virtual std::vector<about::AboutItem> aboutItems() = 0;
    // The program's version text ("0.1.0") and the short identifier of its build's revision.
    virtual UString versionText() = 0;
    virtual UString buildIdentifier() = 0;
    // The canonical name of the language in use ("de_DE"); empty when the framework knows none.
    virtual UString languageName() = 0;
    // Ends the program with the restart status after a pause in which a notice can reach the browser:
    // waits, sets the kind of exit to a restart and queues "quit" under the caller's login. Returns
    // after queueing; the main loop ends the program.
    virtual void restart() = 0;
    // The label of the best connected link to the recorder with that host number; empty when no link
    // leads there, and for this recorder's own number.
    virtual UString connectedRecorderLabel(int hostNumber) = 0;

protected:
    ~SystemWindowServices() = default;
};

} // namespace dvr
