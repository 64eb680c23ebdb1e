// ImportSettingsDialog: the dialog's elements, the category choices and the submission of the upload.
#include "editors/import_settings_dialog.h"

#include "objects/core_services.h"
#include "tools/base64.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_text.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using Category = dvr::SettingCategory;

// The decoded file text; none for a value that is not base64, decodes to nothing or is not UTF-8.
std::optional<dvr::UString> decodedFile(std::string const& value)
{
    // Decoded base64 is shorter than its text, so this size is enough; the extra byte also keeps
    // the buffer from being empty for an empty value.
    std::string bytes(value.size() + 1, '\0');
    unsigned length = 0;
    if (!dvr::base64decode(value.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()), &length) || length == 0)
        return std::nullopt;
    // Cuts off the unused tail, which would otherwise reach the text as zero bytes.
    bytes.resize(length);
    dvr::UString text = dvr::UString::fromUTF8(bytes);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

ImportSettingsDialog::ImportSettingsDialog(std::chrono::milliseconds wait)
    : Window(dvr::US("importsettingsdialog"), usa_(dvr::US("Import settings")), {400, 350}), m_wait(wait)
{
    addContent(dvr::UString(), dvr::US("importsettings"));
    addText(usa_(dvr::US("Please choose which categories to import.")), dvr::UString());
    addText(usa_(dvr::US("Any existing settings within the same category will be overwritten by imported settings.")),
            dvr::UString());
    addLineBreak();
    // The member's initialiser has already put Everything into the set, so the box starts checked
    // and the choices below start disabled. Both states are taken from this one value and so
    // agree.
    bool const everything = m_categories.count(Category::Everything) != 0;
    addCheckBox(dvr::US("importeverything"), usa_(dvr::US("Import everything")), everything)
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), &ImportSettingsDialog::onImportEverythingChanged, this);
    addLineBreak();
    m_choices = new WindowMultiChoice(this, dvr::US("importsettingscategories"));
    // The choice ids come from id(), because the change handlers turn them back into categories
    // with settingCategory, which compares against the same texts.
    m_choices->addChoice({id(Category::Users), usa_(dvr::US("Users")), false});
    m_choices->addChoice({id(Category::Storages), usa_(dvr::US("Storages")), false});
    m_choices->setShowSelectAllButton(false);
    m_choices->setDisabled(everything);
    addChild(m_choices, Append);
    m_choices->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED),
                    &ImportSettingsDialog::onSelectedCategoriesChanged, this);
    addLineBreak();
    addFile(dvr::US("fileimport"), dvr::US("*.conf"), usa_(dvr::US("Import settings")), usa_(dvr::US("Submit")));
    addLineBreak();
    m_error = addErrorText(dvr::US("errorText"), dvr::UString());
    content()->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &ImportSettingsDialog::onSubmit, this);
}

ImportSettingsDialog::~ImportSettingsDialog() = default;

Window::AccessRights ImportSettingsDialog::rightsRequired() const
{
    // An import replaces the users and groups, so it needs the rights that edit them.
    return {Window::Setup, Window::Users, Window::Groups};
}

dvr::UString ImportSettingsDialog::id(dvr::SettingCategory category)
{
    switch (category) {
    case Category::Everything:
        return dvr::US("everything");
    case Category::Users:
        return dvr::US("users");
    case Category::Storages:
        return dvr::US("storages");
    }
    // Reached only for a value outside the enumerators listed above, for instance one cast from a
    // number.
    return {};
}

dvr::SettingCategory ImportSettingsDialog::settingCategory(dvr::UString const& text)
{
    if (text == id(Category::Users).getUTF8().c_str())
        return Category::Users;
    if (text == id(Category::Storages).getUTF8().c_str())
        return Category::Storages;
    // The fallback is the widest category, not an empty one, so a new choice needs its own
    // comparison above; without it, marking that choice would select everything.
    return Category::Everything;
}

std::uint16_t ImportSettingsDialog::mask() const
{
    // Joins the enumerator values with a bitwise or, so Users and Storages together give the bits
    // of both. An empty set leaves 0, which onSubmit refuses.
    std::uint16_t bits = 0;
    for (Category const category : m_categories)
        bits |= static_cast<std::uint16_t>(category);
    return bits;
}

void ImportSettingsDialog::onImportEverythingChanged(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowElementEvent const*>(&event);
    if (change == nullptr)
        return;
    if (change->value() == "true") {
        // Assigns instead of inserting, so single categories chosen earlier leave the set. Their
        // marks are not touched here, which lets the code below rebuild the set from them.
        m_categories = {Category::Everything};
        m_choices->setDisabled(true);
        return;
    }
    // The categories are those the choices show marked, also marks made before "everything" was
    // checked again.
    m_categories.clear();
    // With only "users" marked the set becomes Users alone; with nothing marked it stays empty and
    // mask() gives 0 until a choice is made.
    for (WindowMultiChoice::Choice const& choice : m_choices->choices())
        if (choice.selected)
            m_categories.insert(settingCategory(choice.id));
    m_choices->setDisabled(false);
}

void ImportSettingsDialog::onSelectedCategoriesChanged(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowMultiChoiceEvent const*>(&event);
    if (change == nullptr)
        return;
    Category const category = settingCategory(change->choiceId);
    // The event tells the new state of one choice, so the set is updated by that category alone.
    // Repeated events do no harm: inserting a present category or erasing an absent one changes
    // nothing.
    if (change->selected)
        m_categories.insert(category);
    else
        m_categories.erase(category);
}

void ImportSettingsDialog::onSubmit(wxEvent& event)
{
    auto const* const submit = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (submit == nullptr)
        return;
    // A copy taken before the wait, so the checks below work on the values as they were submitted.
    KWindowElementContainerEvent::Values const values = submit->values();
    requestBusy();
    // Clears the message of an earlier attempt, so that it does not stand beside the result of
    // this one.
    m_error->setText(dvr::UString());
    std::this_thread::sleep_for(m_wait);
    // Lifted before the checks, because each of them may return early and would otherwise leave
    // the page busy.
    requestUnbusy();

    // The same three rights as in rightsRequired, asked again because the login's rights may have
    // changed while the dialog was open.
    if (!dvr::loginHasRights(dvr::US("c_setup")) || !dvr::loginHasRights(dvr::US("c_users")) ||
        !dvr::loginHasRights(dvr::US("c_groups"))) {
        m_error->setText(usa_(dvr::US("You are not allowed to import settings.")));
        return;
    }
    auto const found = values.find(dvr::US("fileimport"));
    // A missing entry is treated as an empty file text, which decodedFile rejects, so both cases
    // end in the same message.
    std::optional<dvr::UString> const text =
        decodedFile(found == values.end() ? std::string() : found->second.getUTF8());
    if (!text) {
        m_error->setText(dvr::US("Invalid file encoding"));
        return;
    }
    // Possible when "everything" is unchecked and no single category is marked. The dialog stays
    // open, as after the other errors, so the user can correct the choice and submit again.
    if (mask() == 0) {
        m_error->setText(usa_(dvr::US("Please choose at least one category.")));
        return;
    }
    dvr::settingsTransfer().queueImportSettings(*text, mask());
    requestClose();
}
