// The system menu windows: about, feedback, logs, gallery and the restart; the least system errors
// window.
#include "windows/system_menu_windows.h"

#include "basics/url_encoding.h"
#include "objects/core_services.h"
#include "runtime/login_state.h"
#include "tools/brand.h"
#include "tools/path.h"
#include "users/user.h"
#include "users/user_log.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_link.h"
#include "window/window_text.h"
#include "windows/system_window_services.h"

#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

std::string encoded(dvr::UString const& text)
{
    return dvr::urlEncode(text.getUTF8().c_str());
}

// A 400 wide dialog: its title, one text and an OK button.
void fill(Window& window, dvr::UString const& text)
{
    window.addText(text, dvr::UString());
    window.addOkRow();
}

} // namespace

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
    dvr::UString const link = feedbackLink();
    WindowRow* const row = addRow(dvr::UString());
    WindowList* const left = row->addList(dvr::UString(), -1);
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
    right->addLink(link, feedbackAddress(), true, dvr::UString());
}

FeedbackWindow::~FeedbackWindow() = default;

LogsWindow::LogsWindow() : Window(dvr::US("logs"), usa_(dvr::US("Logs")), {700, 610})
{
    std::string text;
    if (std::ifstream log(getPath(dvrPath::LogFile).getUTF8(), std::ios::binary); log) {
        log.seekg(0, std::ios::end);
        auto const length = static_cast<std::size_t>(std::max<std::streamoff>(log.tellg(), 0));
        std::size_t const wanted = std::min(length, shownBytes);
        log.seekg(static_cast<std::streamoff>(length - wanted));
        text.resize(wanted);
        log.read(text.data(), static_cast<std::streamsize>(wanted));
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(log.gcount(), 0)));
    }
    addList(dvr::UString(), -1)->addTextArea(dvr::UString(), dvr::UString::fromLegacy(std::move(text)), 650, 35, true);
}

LogsWindow::~LogsWindow() = default;

GalleryWindow::GalleryWindow() : Window(dvr::US("gallery"), usa_(dvr::US("Gallery")), {400, 450})
{
    WindowList* const list = addList(dvr::UString(), -1);
    if (!dvr::loginHasRights(dvr::US("c_gallery")))
        return;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(getPath(dvrPath::Gallery).getUTF8(), error)) {
        dvr::UString const name = dvr::UString::fromUTF8(entry.path().filename().string());
        list->addLink(dvr::US("/gallery/") + name, name, false, dvr::UString());
    }
}

GalleryWindow::~GalleryWindow() = default;

SystemErrorsDialog::SystemErrorsDialog() : Window(dvr::US("systemerrors"), usa_(dvr::US("System errors")), {400, 0})
{
    fill(*this, usa_(dvr::US("The system errors cannot be shown here yet.")));
}

SystemErrorsDialog::~SystemErrorsDialog() = default;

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
    dvr::logUserAction(dvr::ActionRestartedProgram, dvr::SourceWeb, dvrUser::getLoggedIn(dvr::LoginState::current()));
    requestPositiveNotice(usa_(dvr::US("The program will be restarted.")) + dvr::US(" ") +
                          usa_(dvr::US("Please wait one minute and refresh the page.")));
    dvr::service<dvr::SystemWindowServices>().restart();
    requestClose();
}
