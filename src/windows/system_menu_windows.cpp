// The system menu windows: about, feedback, logs, gallery, the system errors and the restart.
#include "windows/system_menu_windows.h"

#include "basics/url_encoding.h"
#include "objects/core_services.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "tools/brand.h"
#include "tools/path.h"
#include "tools/string_conversion.h"
#include "users/user.h"
#include "users/user_log.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_text.h"
#include "windows/system_window_services.h"

#include <wx/intl.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

// Each query value passes through here on its own, as UTF-8, before it is joined to the others, so
// an "&" or "=" inside a value cannot be taken for a separator of the query.
std::string encoded(dvr::UString const& text)
{
    return dvr::urlEncode(text.getUTF8().c_str());
}

using ErrorMap = dvrEntityGroup<dvr::Error>::ElementMap;

// The errors of the calling thread's entity manager as they are now; empty without a manager.
dvrSharedObject<ErrorMap const> errorSnapshot()
{
    // The lock covers finding the manager and fetching its map. Callers walk the returned handle
    // after the lock is released, so they must test it for null first.
    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    return manager != nullptr ? manager->errors.getElements() : dvrSharedObject<ErrorMap const>();
}

// The text through the message catalogue, unchanged when it has no entry; ampersands stay.
dvr::UString translated(dvr::UString const& text)
{
    // In gettext catalogues the empty string is the key of the header entry, so empty text is
    // returned before any lookup. Get() is null while no translations object is installed.
    if (text.empty() || wxTranslations::Get() == nullptr)
        return text;
    return dvr::UString::fromWX(wxGetTranslation(text.getWX()));
}

// Seconds since 1970 as the locale writes a local date and time ("%c").
dvr::UString localTimeText(long seconds)
{
    std::time_t const time = seconds;
    std::tm local{};
    char buffer[128] = {};
    // localtime_r fills the caller's own struct, so threads formatting times at once do not share
    // a buffer. strftime returns 0 when the text does not fit into the 128 bytes and leaves the
    // buffer unspecified, hence the empty result instead of its contents.
    if (::localtime_r(&time, &local) == nullptr || std::strftime(buffer, sizeof buffer, "%c", &local) == 0)
        return {};
    return dvr::UString::fromLegacy(buffer);
}

// "On server <label>: " for an error raised by a recorder this one links to; empty for this
// recorder's own errors and for a host that is no number or has no link here.
dvr::UString serverPrefix(dvrEntityId const& id)
{
    boost::optional<int> const host = dvr::tryFromString<int>(id.getHost());
    if (!host)
        return {};
    dvr::UString const label = dvr::service<dvr::SystemWindowServices>().connectedRecorderLabel(*host);
    if (label.empty())
        return {};
    // The separating space is added outside the translated pattern, so it does not depend on the
    // catalogue entry keeping it.
    return dvr::UString::format(WindowElement::usa_(dvr::US("On server %s:")), label) + dvr::US(" ");
}

// The description column: the prefix, the translated description and the details in parentheses
// after it; without a description the details stand alone.
dvr::UString errorText(dvrEntityId const& id, dvr::Error const& error)
{
    // The description is read once, so both parentheses follow the same value even if the property
    // changes meanwhile. "Disk full" with the details "volume 2" gives "Disk full (volume 2)";
    // without a description the result is just "volume 2". Only the description goes through the
    // catalogue, the details appear as stored.
    dvr::UString const description = error.description.getValue();
    bool const described = !description.empty();
    return serverPrefix(id) + translated(description) + (described ? dvr::US(" (") : dvr::UString()) +
           error.details.getValue() + (described ? dvr::US(")") : dvr::UString());
}

} // namespace

// The window starts with an empty title and takes its contents from the service's items in their
// order. A Title item adds no element to the page but sets the window's title, which has to happen
// before the window is shown.
AboutWindow::AboutWindow() : Window(dvr::US("info"), dvr::UString(), {450, 600})
{
    for (about::AboutItem const& item : dvr::service<dvr::SystemWindowServices>().aboutItems()) {
        switch (item.type) {
        case about::AboutItemType::Text:
            addText(item.text, dvr::UString());
            break;
        case about::AboutItemType::Title:
            setTitleBeforeShown(item.text);
            break;
        case about::AboutItemType::LineBreak:
            addLineBreak();
            break;
        case about::AboutItemType::Link:
            addLink(item.link, item.text, false, dvr::UString());
            break;
        }
    }
}

AboutWindow::~AboutWindow() = default;

dvr::UString FeedbackWindow::feedbackAddress()
{
    // Resolves nowhere until the project names a page of its own.
    static dvr::UString const address = dvr::US("http://feedback.invalid/");
    return address;
}

// Builds the address with its query: version, operating system and build are present in every
// link, the language only when the service names one. The first parameter brings the "?", each
// later one its own "&", so a parameter can be left out at the end without disturbing the rest.
dvr::UString FeedbackWindow::feedbackLink()
{
    dvr::SystemWindowServices& services = dvr::service<dvr::SystemWindowServices>();
    std::string query = "?rel=" + encoded(services.versionText()) +
                        "&os=" + encoded(dvr::UString::fromWX(wxGetOsDescription())) +
                        "&bld=" + encoded(services.buildIdentifier());
    if (dvr::UString const language = services.languageName(); !language.empty())
        query += "&lng=" + encoded(language);
    return feedbackAddress() + dvr::UString::fromUTF8(query);
}

FeedbackWindow::FeedbackWindow() : Window(dvr::US("feedback"), usa_(dvr::US("Send feedback")), {550, 310})
{
    // Built once, so the QR code and the clickable link lead to the same target.
    dvr::UString const link = feedbackLink();
    WindowRow* const row = addRow(dvr::UString());
    WindowList* const left = row->addList(dvr::UString(), -1);
    // The whole link is itself the value of the "text" parameter and is therefore encoded a second
    // time: a "%20" in it becomes "%2520", and decoding the request once gives the link back
    // intact.
    left->addImage(dvr::US("feedbackurlqrcode"), dvr::US("/qr/?text=") + dvr::UString::fromUTF8(encoded(link)))
        ->setSize({200, 200});
    WindowList* const right = row->addList(dvr::UString(), -1);
    right->addText(usa_(dvr::US("Please leave us feedback! What do you like? What could we do better?")),
                   dvr::UString());
    right->addText(usa_(dvr::US("Scan the code on the left, or use the link below.")) + dvr::US(" ") +
                       usa_(dvr::US("You can leave feedback in any language.")),
                   dvr::UString());
    right->addText(usa_(dvr::US("All feedback will be read, but no further action is promised.")) + dvr::US(" ") +
                       usa_(dvr::US("For support, please contact your reseller instead.")),
                   dvr::UString());
    right->addLineBreak();
    // The visible text is the bare address; the query is carried only by the target.
    right->addLink(link, feedbackAddress(), true, dvr::UString());
}

FeedbackWindow::~FeedbackWindow() = default;

// Shows the end of the log file as it is when the window is made, at most shownBytes bytes. If the
// file cannot be opened, the text area is still added, but empty.
LogsWindow::LogsWindow() : Window(dvr::US("logs"), usa_(dvr::US("Logs")), {700, 610})
{
    std::string text;
    // Binary mode keeps the offsets below equal to bytes in the file.
    if (std::ifstream log(getPath(dvrPath::LogFile).getUTF8(), std::ios::binary); log) {
        log.seekg(0, std::ios::end);
        // tellg() returns -1 on failure; clamping to 0 before the cast keeps that from turning
        // into a huge unsigned length.
        auto const length = static_cast<std::size_t>(std::max<std::streamoff>(log.tellg(), 0));
        std::size_t const wanted = std::min(length, shownBytes);
        // Starts so that exactly the wanted bytes remain: were shownBytes 300, a file of 1000
        // bytes would be read from offset 700 and one of 200 bytes from 0. The cut goes by bytes,
        // so the first line shown may be incomplete.
        log.seekg(static_cast<std::streamoff>(length - wanted));
        text.resize(wanted);
        log.read(text.data(), static_cast<std::streamsize>(wanted));
        // Fewer bytes may arrive than were measured, for instance when the log is shortened in
        // between. Cutting to gcount() drops the zero bytes that the earlier resize put there.
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(log.gcount(), 0)));
    }
    addList(dvr::UString(), -1)->addTextArea(dvr::UString(), dvr::UString::fromLegacy(std::move(text)), 650, 35, true);
}

LogsWindow::~LogsWindow() = default;

GalleryWindow::GalleryWindow() : Window(dvr::US("gallery"), usa_(dvr::US("Gallery")), {400, 450})
{
    WindowList* const list = addList(dvr::UString(), -1);
    // Without the right the window still opens, with an empty list.
    if (!dvr::loginHasRights(dvr::US("c_gallery")))
        return;
    std::error_code error;
    // Given an error code, the iterator's constructor does not throw for a folder it cannot open
    // but yields the end, so the list stays empty. The order of the entries is unspecified, and
    // the links follow it.
    for (auto const& entry : std::filesystem::directory_iterator(getPath(dvrPath::Gallery).getUTF8(), error)) {
        dvr::UString const name = dvr::UString::fromUTF8(entry.path().filename().string());
        list->addLink(dvr::US("/gallery/") + name, name, false, dvr::UString());
    }
}

GalleryWindow::~GalleryWindow() = default;

SystemErrorsDialog::SystemErrorsDialog() : Window(dvr::US("systemerrors"), usa_(dvr::US("System errors")), {800, 420})
{
    WindowList* const list = addList(dvr::UString(), -1);
    m_grid = list->addGrid(dvr::US("systemerrorsgrid"), true, 260, -1, true);
    // Carries the id text of each error, by which onAcknowledgeClicked finds the error again.
    m_grid->addColumn(dvr::US("entityid"), dvr::US("id"), 0, true, false, {});
    m_grid->addColumn(dvr::US("time"), usa_(dvr::US("Time")), 140, false, false, {});
    m_grid->addColumn(dvr::US("text"), usa_(dvr::US("Description")), 550, false, false, {});
    WindowRow* const buttons = list->addRow(dvr::UString());
    buttons->buttonRow = true;
    buttons->addButton(dvr::US("acknowledge"), usa_(dvr::US("&Acknowledge")))->setControlType(WindowButton::Submit);
    buttons->addButton(dvr::US("close"), usa_(dvr::US("Close")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &SystemErrorsDialog::onCloseClicked, this);
    // Acknowledge has no click handler of its own: as a Submit control it leads to KEVT_SUBMITTED,
    // whose event brings the grid's rows along. Close needs no rows and listens to its plain
    // click.
    content()->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &SystemErrorsDialog::onAcknowledgeClicked, this);

    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    if (dvrEntityManager* const manager = dvr::getEntityManager()) {
        // Observing starts here, before onReady fills the grid for the first time, so an error
        // that arrives in between causes another refresh instead of being missed.
        for (dvrNotifyFlag const flag : {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED})
            manager->errors.addObserver(this, flag);
    }
}

SystemErrorsDialog::~SystemErrorsDialog()
{
    // No change of the group may reach the dialog while its elements go.
    detachNotifiers();
}

void SystemErrorsDialog::onReady()
{
    refreshErrors();
}

// Rebuilds all rows from the current errors rather than patching single ones. Without the right or
// without a manager it returns early and leaves the grid as it was.
void SystemErrorsDialog::refreshErrors()
{
    if (!dvr::loginHasRights(dvr::US("c_viewsystemerrors")))
        return;
    dvrSharedObject<ErrorMap const> const errors = errorSnapshot();
    if (!errors)
        return;
    std::vector<WindowGrid::Row> rows;
    for (auto const& [id, error] : *errors) {
        if (!error)
            continue;
        // Asked once per error, so both decisions below rest on the same answer: a hidden error
        // gets no row, a read-only one is listed but disabled.
        int const permission = error->permissions();
        if (permission == DVR_ENTITY_HIDDEN)
            continue;
        WindowGrid::Row row;
        row.values[dvr::US("entityid")] = id.str();
        row.values[dvr::US("time")] = localTimeText(error->time.getValue());
        row.values[dvr::US("text")] = errorText(id, *error);
        row.disabled = permission == DVR_ENTITY_READ_ONLY;
        row.error = !error->resolved.getValue();
        rows.push_back(std::move(row));
    }
    m_grid->setRows(rows);
}

// Neither the notifier nor its data is used: whichever of the three changes arrives, the grid is
// rebuilt through call() from a fresh look at the errors.
void SystemErrorsDialog::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*)
{
    if (flag == DVR_NOTIFY_CHILD_ADDED || flag == DVR_NOTIFY_CHILD_REMOVED || flag == DVR_NOTIFY_PROPERTY_UPDATED)
        call([this] { refreshErrors(); });
}

void SystemErrorsDialog::onAcknowledgeClicked(wxEvent& event)
{
    // An event of another type gives null here and is ignored.
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    dvrSharedObject<ErrorMap const> const errors = errorSnapshot();
    if (submission == nullptr || !errors)
        return;
    // The rows come from the browser: each names an error by its id text, perhaps twice or not at all.
    std::map<dvr::UString, dvrEntityId> byText;
    // Maps the id texts back to real ids. Text from the browser is only looked up here, never
    // parsed, so a row can name nothing but an error that existed when the map was fetched.
    for (auto const& [id, error] : *errors)
        byText.emplace(id.str(), id);
    std::set<dvr::UString> done;
    for (WindowGridRow const& row : submission->rows()) {
        auto const cell = row.values.find(dvr::US("entityid"));
        auto const found = byText.find(cell != row.values.end() ? cell->second : dvr::UString());
        // insert() reports false for an id already handled: the rows A, A, B remove A once and B
        // once, and unknown ids are skipped.
        if (found == byText.end() || !done.insert(found->first).second)
            continue;
        // The group removes the error only while the calling thread's login may change it, tested under
        // its lock, and tells its observers after letting the lock go.
        dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
        // The manager is fetched again for each row because the lock was released since the errors
        // were read, and it may be gone by now.
        if (dvrEntityManager* const manager = dvr::getEntityManager())
            manager->errors.remove(found->second, false);
    }
    // Rows of errors that were not removed are drawn again from the current state.
    refreshErrors();
}

void SystemErrorsDialog::onCloseClicked(wxEvent&)
{
    requestClose();
}

ConfirmRestartDialog::ConfirmRestartDialog()
    : ConfirmDialog(dvr::US("restart"), usa_(dvr::US("Are you sure you want to restart?")), dvr::UString())
{
    Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &ConfirmRestartDialog::onConfirmed, this);
}

ConfirmRestartDialog::~ConfirmRestartDialog() = default;

Window::AccessRights ConfirmRestartDialog::rightsRequired() const
{
    return {Window::Quit};
}

void ConfirmRestartDialog::onConfirmed(wxEvent&)
{
    // The right is asked again: the page's login may have lost it since the question was shown.
    if (!hasRights())
        return;
    // The log entry and the notice come before restart(), so both are made while the program is
    // still running normally. The entry names the user of the current login.
    dvr::logUserAction(dvr::ActionRestartedProgram, dvr::SourceWeb, dvrUser::getLoggedIn(dvr::LoginState::current()));
    requestPositiveNotice(usa_(dvr::US("The program will be restarted.")) + dvr::US(" ") +
                          usa_(dvr::US("Please wait one minute and refresh the page.")));
    dvr::service<dvr::SystemWindowServices>().restart();
    requestClose();
}
