// The storage windows: the overview of the working copy, one space, the adding dialog and the
// confirmation that applies the copy.
#include "windows/storage_windows.h"

#include "editors/editor_factories.h"
#include "editors/window_setting.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/spaces/problem.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "store/spaces/solution.h"
#include "users/global_state.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_request_events.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "windows/confirm_dialog.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

// A content area that its window fills anew and then shows again as a whole.
class RebuiltContent : public WindowContent {
public:
    using WindowContent::WindowContent;

    void reportRebuilt() { onModified(dvr::UString()); }
};

namespace {

dvr::UString const storageRight = dvr::US("c_recspaces");

wxEventTypeTag<wxEvent> clicked()
{
    return wxEventTypeTag<wxEvent>(KEVT_CLICKED);
}

wxEventTypeTag<wxEvent> changed()
{
    return wxEventTypeTag<wxEvent>(KEVT_CHANGED);
}

wxEventTypeTag<wxEvent> submitted()
{
    return wxEventTypeTag<wxEvent>(KEVT_SUBMITTED);
}

dvr::UString tr(char const* text)
{
    return WindowElement::usa_(dvr::UString::fromASCII(text));
}

dvr::UString submittedValue(wxEvent const& event, char const* id)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (submission == nullptr)
        return {};
    auto const found = submission->values().find(dvr::UString::fromASCII(id));
    return found != submission->values().end() ? found->second : dvr::UString();
}

dvr::UString changedValue(wxEvent const& event)
{
    auto const* const change = dynamic_cast<KWindowElementEvent const*>(&event);
    return change != nullptr ? change->value() : dvr::UString();
}

// A decimal number as the browser sends it: leading blanks and a sign accepted, what follows the
// digits ignored, 0 when there are none. Out of the range of a long long it is clamped to it, so no
// text overflows.
long long decimal(dvr::UString const& text)
{
    std::string const bytes = text.getUTF8();
    return std::strtoll(bytes.c_str(), nullptr, 10);
}

// A position in a list of count entries, when the text names one.
bool position(dvr::UString const& text, std::size_t count, std::size_t& index)
{
    long long const value = decimal(text);
    if (value < 0 || static_cast<unsigned long long>(value) >= count)
        return false;
    index = static_cast<std::size_t>(value);
    return true;
}

// Every value row of the storage windows: a silent, read-only input of size 20.
void addValueRow(WindowElementContainer& list, char const* id, char const* label, dvr::UString const& value)
{
    list.addTextInput(dvr::UString::fromASCII(id), tr(label), true, true, 20, value);
}

// Whole gigabytes for the formats "%d GB" and "%u GB", clamped to what the format reads.
int wholeGigabytes(DataSize const& size)
{
    return static_cast<int>(std::clamp<std::int64_t>(size.toGigabytes(), INT_MIN, INT_MAX));
}

dvr::UString gigabytes(char const* format, DataSize const& size)
{
    return dvr::UString::format(tr(format), wholeGigabytes(size));
}

dvr::UString unsignedGigabytes(DataSize const& size)
{
    return dvr::UString::format(tr("%u GB"), static_cast<unsigned>(std::max(wholeGigabytes(size), 0)));
}

// One letter "a" to "z": the only form of a space's id.
bool isSpaceId(dvr::UString const& id)
{
    std::string const bytes = id.getUTF8();
    return bytes.size() == 1 && bytes[0] >= 'a' && bytes[0] <= 'z';
}

std::vector<WindowSelect::Choice> solutionChoices(Problem const& problem)
{
    std::vector<WindowSelect::Choice> choices;
    std::vector<dvrSharedObject<Solution>> const solutions = problem.solutions();
    for (std::size_t i = 0; i < solutions.size(); ++i)
        choices.push_back({dvr::UString::format("%zu", i), solutions[i]->shortDescription(), false});
    return choices;
}

// The issues section of a storage window over the problems: the problems with the first chosen, its
// description, its solutions with the first chosen and Resolve (disabled without a solution).
struct IssuesSection {
    WindowSelect* problems = nullptr;
    WindowTextArea* description = nullptr;
    WindowSelect* solutions = nullptr;
    WindowButton* resolve = nullptr;
    WindowContent* area = nullptr;
};

IssuesSection addIssues(Window& window, std::vector<dvrSharedObject<Problem>> const& problems)
{
    IssuesSection section;
    section.area = window.addContent(tr("Issues"), dvr::US("issues"));
    WindowList* const list = section.area->addList(dvr::UString(), -1);
    section.problems = list->addSelect(dvr::US("problems"));
    for (std::size_t i = 0; i < problems.size(); ++i)
        section.problems->addChoice(dvr::UString::format("%zu", i), problems[i]->shortDescription(), false, false);
    section.problems->setSelected(dvr::US("0"));
    section.description =
        list->addTextArea(dvr::US("problemdescription"), problems.front()->description(), 400, 10, true);
    list->addText(tr("Solutions"), dvr::UString());
    section.solutions = list->addSelect(dvr::US("solutions"));
    section.resolve = list->addButton(dvr::US("resolve"), tr("Resolve"));
    section.resolve->setControlType(WindowButton::Submit);
    std::vector<WindowSelect::Choice> const choices = solutionChoices(*problems.front());
    if (choices.empty()) {
        section.resolve->setDisabled(true);
    } else {
        section.solutions->setChoices(choices);
        section.solutions->setSelected(dvr::US("0"));
    }
    return section;
}

// Shows the problem at the position the event names in the section; nothing for any other value.
void showProblem(wxEvent const& event, std::vector<dvrSharedObject<Problem>> const& problems,
                 WindowTextArea* description, WindowSelect* solutions, WindowButton* resolve)
{
    std::size_t index = 0;
    if (description == nullptr || !position(changedValue(event), problems.size(), index))
        return;
    description->setText(problems[index]->description());
    std::vector<WindowSelect::Choice> const choices = solutionChoices(*problems[index]);
    solutions->setChoices(choices);
    resolve->setDisabled(choices.empty());
}

// The solution the submitted "problems" and "solutions" positions name; empty when either is out of
// range.
dvrSharedObject<Solution> chosenSolution(wxEvent const& event, std::vector<dvrSharedObject<Problem>> const& problems)
{
    std::size_t problem = 0;
    std::size_t solution = 0;
    if (!position(submittedValue(event, "problems"), problems.size(), problem))
        return {};
    std::vector<dvrSharedObject<Solution>> const solutions = problems[problem]->solutions();
    if (!position(submittedValue(event, "solutions"), solutions.size(), solution))
        return {};
    return solutions[solution];
}

// Runs the solution; a failure shows its error text (or a general one) as a negative notice.
void execute(Window& window, Solution& solution)
{
    if (solution.execute())
        return;
    dvr::UString const error = solution.error();
    window.requestNegativeNotice(error.empty() ? tr("Failed to resolve problem") : error);
}

// The local date and time of ms since 1970 as "%a %x %X"; empty for none.
dvr::UString dateText(std::optional<std::int64_t> const& ms)
{
    if (!ms)
        return {};
    std::time_t const time = static_cast<std::time_t>(*ms / 1000);
    std::tm local{};
    char buffer[128] = {};
    if (::localtime_r(&time, &local) == nullptr || std::strftime(buffer, sizeof buffer, "%a %x %X", &local) == 0)
        return {};
    return dvr::UString::fromLegacy(buffer);
}

// Shows a fresh overview of the container in place of the window, once the handler that asks and the
// dispatch that called it have returned: the page deletes the main window it replaces at once.
void replaceByOverview(Window& window, RecordingSpaceContainer* container)
{
    window.call([&window, container] { window.requestDialog(new RecordingSpaceContainerSettingsWindow(container)); });
}

dvr::UString builtInImage(char const* file)
{
    return dvr::US("/images/") + dvr::UString::fromASCII(file);
}

} // namespace

// --- RecordingSpaceContainerSettingsWindow ---

RecordingSpaceContainerSettingsWindow::RecordingSpaceContainerSettingsWindow(RecordingSpaceContainer* container)
    : Window(dvr::US("recordingSpaces")), m_container(container)
{
    if (container == nullptr)
        return;
    container->updateProblems();
    WindowContent* const area = addContent(tr("Storage"), dvr::US("storage"));
    // Frame 80 of the built-in 32-pixel sprite, named as frames are: "<sprite>[<frame>].png".
    area->setIcon(builtInImage(dvr::UString::format("%s[%d].png", "sprite_32", 80).getUTF8().c_str()));
    WindowList* const list = area->addList(dvr::UString(), -1);
    DataSize const database = container->estimatedDatabaseSize(nullptr);
    addValueRow(*list, "reservedforrecordings",
                "Space reserved for recordings:", gigabytes("%d GB", container->spaceReserved() - database));
    addValueRow(
        *list, "usedforrecordings", "Space used by recordings:",
        dvr::UString::format(tr("%d GB (%.1f%%)"), wholeGigabytes(container->spaceUsed()), container->percentUsed()));
    if (dvrFileSystem const* const store = dvr::runningStore())
        addValueRow(*list, "oldestrecording", "Oldest recording:", dateText(store->oldestDatumTime()));
    addValueRow(*list, "reservedfordatabase", "Space reserved for database:", unsignedGigabytes(database));
    addValueRow(*list, "databasesize", "Space used by database:", unsignedGigabytes(container->currentDatabaseSize()));

    dvrSettingSet* const globals = dvr::globalState().globalSettings();
    std::shared_ptr<dvrSetting> const enabled =
        globals != nullptr ? globals->get(dvr::US("maxrecorddaysenabled")) : nullptr;
    std::shared_ptr<dvrSetting> const days = globals != nullptr ? globals->get(dvr::US("maxrecorddays")) : nullptr;
    if (enabled && days && (globals->getFlags(dvr::US("maxrecorddaysenabled")) & DVR_SETTING_HIDDEN) == 0) {
        addSetting(*list, globals, enabled.get());
        m_maxRecordDays = addSetting(*list, globals, days.get());
        m_maxRecordDays->setHidden(globals->getI(dvr::US("maxrecorddaysenabled")) == 0);
        globals->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    }

    std::vector<dvrSharedObject<Problem>> const problems = container->problems();
    if (problems.empty())
        return;
    IssuesSection const issues = addIssues(*this, problems);
    m_problemDescription = issues.description;
    m_solutions = issues.solutions;
    m_resolve = issues.resolve;
    issues.problems->Bind(changed(), &RecordingSpaceContainerSettingsWindow::onSelectedProblemChanged, this);
    issues.solutions->Bind(changed(), &RecordingSpaceContainerSettingsWindow::onSelectedSolutionChanged, this);
    issues.area->Bind(submitted(), &RecordingSpaceContainerSettingsWindow::onResolveClicked, this);
}

RecordingSpaceContainerSettingsWindow::~RecordingSpaceContainerSettingsWindow()
{
    // No change of the global settings may reach the window while its elements go.
    detachNotifiers();
}

Window::AccessRights RecordingSpaceContainerSettingsWindow::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

void RecordingSpaceContainerSettingsWindow::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (flag != DVR_NOTIFY_SETTING_CHANGE || change == nullptr || m_maxRecordDays == nullptr ||
        change->getName() != dvr::US("maxrecorddaysenabled"))
        return;
    call([this] {
        dvrSettingSet* const globals = dvr::globalState().globalSettings();
        if (globals != nullptr)
            m_maxRecordDays->setHidden(globals->getI(dvr::US("maxrecorddaysenabled")) == 0);
    });
}

void RecordingSpaceContainerSettingsWindow::onSelectedProblemChanged(wxEvent& event)
{
    showProblem(event, m_container->problems(), m_problemDescription, m_solutions, m_resolve);
}

void RecordingSpaceContainerSettingsWindow::onSelectedSolutionChanged(wxEvent&)
{
}

void RecordingSpaceContainerSettingsWindow::onResolveClicked(wxEvent& event)
{
    // The right is asked again: the login may have lost it since the window opened.
    if (!dvr::loginHasRights(storageRight))
        return;
    dvrSharedObject<Solution> const solution = chosenSolution(event, m_container->problems());
    if (!solution)
        return;
    // None of the whole configuration's solutions destroys data, so none is asked first.
    execute(*this, *solution);
    replaceByOverview(*this, m_container);
}

// --- RecordingSpaceSettingsWindow ---

RecordingSpaceSettingsWindow::RecordingSpaceSettingsWindow(dvrSharedObject<RecordingSpace> const& space,
                                                           RecordingSpaceContainer* container)
    : Window(dvr::US("recordingSpace")), m_space(space), m_container(container)
{
    if (!space || container == nullptr)
        return;
    container->updateProblems();
    space->updateProblems();
    WindowContent* const area = addContent(tr("Storage"), dvr::US("storage"));
    area->setIcon(builtInImage(space->isDatabaseDir() ? "storage_db.png" : "storage.png"));
    WindowList* const list = area->addList(dvr::UString(), -1);
    addValueRow(*list, "directory", "Folder", space->path());
    addValueRow(*list, "usedforrecordings", "Used for recordings", gigabytes("%d GB", space->spaceUsed()));
    list->addButton(dvr::US("remove"), tr("Remove..."))
        ->Bind(clicked(), &RecordingSpaceSettingsWindow::onRemoveClicked, this);

    m_reserved = new RebuiltContent(this, dvr::US("reservedforrecordings"), tr("Reserved for recordings"));
    WindowElementContainer::addChild(m_reserved, Append);
    refreshReservedForRecordings();

    std::vector<dvrSharedObject<Problem>> const problems = space->problems();
    if (problems.empty())
        return;
    IssuesSection const issues = addIssues(*this, problems);
    m_problemDescription = issues.description;
    m_solutions = issues.solutions;
    m_resolve = issues.resolve;
    issues.problems->Bind(changed(), &RecordingSpaceSettingsWindow::onProblemChanged, this);
    issues.area->Bind(submitted(), &RecordingSpaceSettingsWindow::onResolveClicked, this);
}

RecordingSpaceSettingsWindow::~RecordingSpaceSettingsWindow() = default;

Window::AccessRights RecordingSpaceSettingsWindow::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

void RecordingSpaceSettingsWindow::refreshReservedForRecordings()
{
    if (m_reserved == nullptr)
        return;
    // The radio button whose handler runs this is among the elements replaced: they go after the
    // message is handled.
    m_reserved->clearLater();
    WindowList* const list = m_reserved->addList(dvr::UString(), -1);
    WindowRow* const choices = list->addRow(dvr::UString());
    bool const all = m_space->isMaxReserved();
    bool const nothing = m_space->isNothingReserved();
    dvr::UString const group = dvr::US("reserved");
    choices->addRadioButton(dvr::US("useall"), group, tr("Use all available space"), all)
        ->Bind(changed(), &RecordingSpaceSettingsWindow::onUseAllRadioButtonClicked, this);
    choices->addRadioButton(dvr::US("disable"), group, tr("Disable storage unit"), nothing)
        ->Bind(changed(), &RecordingSpaceSettingsWindow::onDisableRadioButtonClicked, this);
    choices->addRadioButton(dvr::US("set"), group, tr("Set space"), !all && !nothing)
        ->Bind(changed(), &RecordingSpaceSettingsWindow::onSetSpaceRadioButtonClicked, this);

    int const shownMaximum = wholeGigabytes(m_space->maxAvailableForRecordings());
    WindowRow* const size = list->addRow(dvr::UString());
    WindowNumber* const number = size->addNumber(dvr::US("reservedsize"), dvr::UString(), {0, shownMaximum});
    number->setValue(wholeGigabytes(m_space->spaceReserved()));
    size->addText(dvr::UString::format(tr("GB (max. %dGB)"), shownMaximum), dvr::UString());
    number->setDisabled(all || nothing);
    number->Bind(changed(), &RecordingSpaceSettingsWindow::onReservedSizeChanged, this);
    m_reserved->reportRebuilt();
}

void RecordingSpaceSettingsWindow::onUseAllRadioButtonClicked(wxEvent&)
{
    if (!dvr::loginHasRights(storageRight))
        return;
    m_space->reserveMax();
    refreshReservedForRecordings();
}

void RecordingSpaceSettingsWindow::onDisableRadioButtonClicked(wxEvent&)
{
    if (!dvr::loginHasRights(storageRight))
        return;
    m_space->reserveSpace(DataSize());
    refreshReservedForRecordings();
}

void RecordingSpaceSettingsWindow::onSetSpaceRadioButtonClicked(wxEvent&)
{
    if (!dvr::loginHasRights(storageRight))
        return;
    m_space->reserveSpace(DataSize(5, DataSize::Giga));
    refreshReservedForRecordings();
}

void RecordingSpaceSettingsWindow::onReservedSizeChanged(wxEvent& event)
{
    if (!dvr::loginHasRights(storageRight))
        return;
    DataSize const maximum = m_space->maxAvailableForRecordings();
    // Clamped before it becomes bytes: any number above the maximum means all of it, and any below 0
    // nothing, so no typed number overflows.
    long long const wanted = std::clamp<long long>(decimal(changedValue(event)), -1, maximum.toGigabytes() + 1);
    DataSize const size(wanted, DataSize::Giga);
    if (size >= maximum)
        m_space->reserveMax();
    else
        m_space->reserveSpace(size);
    refreshReservedForRecordings();
}

void RecordingSpaceSettingsWindow::onProblemChanged(wxEvent& event)
{
    showProblem(event, m_space->problems(), m_problemDescription, m_solutions, m_resolve);
}

void RecordingSpaceSettingsWindow::onResolveClicked(wxEvent& event)
{
    if (!dvr::loginHasRights(storageRight))
        return;
    dvrSharedObject<Solution> const solution = chosenSolution(event, m_space->problems());
    if (!solution)
        return;
    if (!solution->isDestructive()) {
        resolve(solution);
        return;
    }
    m_confirming = solution;
    auto* const dialog = new ConfirmDialog(dvr::US("confirmdeviceremove"), tr("Warning"),
                                           tr("This action permanently destroys data. This action cannot be "
                                              "undone.\nDo you wish to proceed and destroy data?"));
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &RecordingSpaceSettingsWindow::onResolveConfirmed, this);
    requestDialog(dialog);
}

void RecordingSpaceSettingsWindow::onResolveConfirmed(wxEvent&)
{
    dvrSharedObject<Solution> const solution = m_confirming;
    // Asked again at the answer: the warning may have stood open while the login lost the right.
    if (!solution || !dvr::loginHasRights(storageRight))
        return;
    m_confirming = dvrSharedObject<Solution>();
    resolve(solution);
}

void RecordingSpaceSettingsWindow::resolve(dvrSharedObject<Solution> const& solution)
{
    execute(*this, *solution);
    replaceByOverview(*this, m_container);
}

void RecordingSpaceSettingsWindow::onRemoveClicked(wxEvent&)
{
    auto* const dialog = new ConfirmDialog(dvr::US("confirmrecordingspaceremove"),
                                           dvr::UString::format(tr("Remove storage %s?"), m_space->path()),
                                           tr("Warning! All the recordings in the storage will be removed."));
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &RecordingSpaceSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void RecordingSpaceSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    if (!dvr::loginHasRights(storageRight))
        return;
    // The copy tells the page, which shows the notice and the overview in place of this window.
    m_container->remove(m_space->id());
}

// --- AddRecordingSpaceDialog ---

AddRecordingSpaceDialog::AddRecordingSpaceDialog(RecordingSpaceContainer* container)
    : Window(dvr::US("addrecordingspacedialog"), dvr::UString(), {400, 200}), m_container(container)
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("addrecordingspace"));
    std::vector<dvr::UString> const free =
        container != nullptr ? container->availableSpaces() : std::vector<dvr::UString>();
    if (free.empty()) {
        setTitleBeforeShown(tr("No available drives"));
        addText(tr("Couldn't find any unused drives for additional recordings. Make sure that the intended drive "
                   "has a functioning file system."),
                dvr::UString());
        addOkRow();
        return;
    }
    setTitleBeforeShown(tr("Add storage units"));
    addText(tr("Select the drive you would like to use to hold recordings"), dvr::UString());
    addLineBreak();
    WindowSelect* const drives = addSelect(dvr::US("drive"));
    for (dvr::UString const& id : free)
        drives->addChoice(id, RecordingSpace::path(id), false, false);
    drives->setSelected(free.front());
    addOkCancelRow();
    area->Bind(submitted(), &AddRecordingSpaceDialog::onAddRecordingSpace, this);
}

AddRecordingSpaceDialog::~AddRecordingSpaceDialog() = default;

Window::AccessRights AddRecordingSpaceDialog::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

void AddRecordingSpaceDialog::onAddRecordingSpace(wxEvent& event)
{
    if (m_container == nullptr || !dvr::loginHasRights(storageRight)) {
        requestClose();
        return;
    }
    dvr::UString const drive = submittedValue(event, "drive");
    if (drive.empty())
        return;
    // Only an id the copy offers now: one letter whose folder is free, or a removed space's. Anything
    // else the browser sends could name a folder outside the capture root, whose files applying the
    // copy would delete.
    std::vector<dvr::UString> const free = m_container->availableSpaces();
    if (!isSpaceId(drive) || std::find(free.begin(), free.end(), drive) == free.end()) {
        requestNegativeNotice(tr("This drive is not available."));
        return;
    }
    bool const first = m_container->empty();
    if (dvrSharedObject<RecordingSpace> const added = m_container->add(drive, dvr::UString(), first))
        added->reserveMax();
    requestClose();
}

RecordingSpaceContainerConfirmDialog::RecordingSpaceContainerConfirmDialog(RecordingSpaceContainer* container)
    : Window(dvr::US("recordingspaceconfirm"), usa_(dvr::US("Apply new storage settings?")), {400, 0}),
      m_container(container)
{
    addContent(dvr::UString(), dvr::US("confirmcontent"));
    addText(usa_(dvr::US("Storage settings were modified. Apply the new settings now?")), dvr::UString());
    WindowRow* const buttons = content()->addRow(dvr::UString());
    buttons->buttonRow = true;
    buttons->addButton(dvr::US("yes"), usa_(dvr::US("Yes")))
        ->Bind(clicked(), &RecordingSpaceContainerConfirmDialog::onYes, this);
    buttons->addButton(dvr::US("no"), usa_(dvr::US("No")))
        ->Bind(clicked(), &RecordingSpaceContainerConfirmDialog::onNo, this);
    buttons->addButton(dvr::US("undo"), usa_(dvr::US("Undo changes")))
        ->Bind(clicked(), &RecordingSpaceContainerConfirmDialog::onUndo, this);
}

RecordingSpaceContainerConfirmDialog::~RecordingSpaceContainerConfirmDialog() = default;

Window::AccessRights RecordingSpaceContainerConfirmDialog::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

void RecordingSpaceContainerConfirmDialog::onYes(wxEvent&)
{
    if (m_container != nullptr && dvr::loginHasRights(storageRight))
        m_container->applyToSettings();
    requestClose();
}

void RecordingSpaceContainerConfirmDialog::onNo(wxEvent&)
{
    requestClose();
}

void RecordingSpaceContainerConfirmDialog::onUndo(wxEvent&)
{
    KWindowEvent undo(KEVT_UNDO_CLICKED, this);
    undo.SetEventObject(this);
    ProcessEvent(undo);
    requestClose();
}
