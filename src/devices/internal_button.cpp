// The software push button.
#include "devices/internal_button.h"

#include "objects/main_loop.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "runtime/notifier.h"
#include "text/case_tools.h"
#include "tools/command.h"

#include <wx/intl.h>

namespace {

// Keeps a push button as a group of settings and turns presses into changes of them. A "press"
// line leads to press(), which writes "state" and "presscounter"; the "state" write comes back to
// handleCommand as a line of its own, which updates the shown text and starts or stops the release
// ticks. receiveNotify counts those ticks and writes "state" 0, and that line ends the
// subscription. isButtonPressed compares the counter with the one it last saw.
dvrObject::Registrar<dvrInternalButton> const s_buttonRegistrar(dvr::US("internalbutton"));

// The button text, translated.
dvr::UString buttonText(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

// Counts 0 to 1000 and starts again at 0: 1001 values.
constexpr int pressCounterWrap = 1001;

} // namespace

dvrInternalButton::dvrInternalButton() : dvrObject(nullptr)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("internalbutton"));
    settings.add(dvr::US("name"), buttonText("Button name"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
    settings.add(dvr::US("automaticrelease"), buttonText("Release automatically"), dvr::UString(),
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    settings.add(dvr::US("description"), buttonText("Button description"), dvr::UString(),
                 {DVR_TEXT, DVR_VALUE_STRING});
    settings.add(dvr::US("statedescription"), buttonText("Button state"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    settings.add(dvr::US("press"), buttonText("Test button"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                 DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("state"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("stylehint"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("iconhint"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("presscounter"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);

    settings.setS(dvr::US("name"), buttonText("Button"));
    settings.setI(dvr::US("automaticrelease"), 1);
    settings.setS(dvr::US("statedescription"), st::toUppercase(buttonText("Up")));
    settings.setI(dvr::US("state"), 0);
}

dvrInternalButton::~dvrInternalButton()
{
    // Also leaves the main-loop tick while this object is still a button.
    detachNotifiers();
}

dvr::UString dvrInternalButton::getType() const
{
    return dvr::US("internalbutton");
}

// A second press before the automatic release toggles "state" back to 0, yet the counter still
// moves, so isButtonPressed reports that press too.
void dvrInternalButton::press()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setB(dvr::US("state"), settings.getB(dvr::US("state")) ? 0 : 1);
    int count = settings.getI(dvr::US("presscounter")) + 1;
    if (count >= pressCounterWrap)
        count = 0;
    settings.setI(dvr::US("presscounter"), count);
}

bool dvrInternalButton::isButtonPressed()
{
    dvrSettingSet const& settings = *getSettingSet();
    bool const automaticRelease = settings.getB(dvr::US("automaticrelease"));
    int const count = settings.getI(dvr::US("presscounter"));
    if (count == -1)
        return false;
    int const previous = lastPressCount.exchange(count);
    // The flag's exchange stands left of && so that it runs whenever this line is reached. With
    // the operands swapped, a first call at count 0 would leave the flag unset, and the press that
    // makes it 1 would go unreported.
    bool const changed = hasLastPressCount.exchange(true) && previous != count;
    if (automaticRelease)
        return changed;
    return settings.getI(dvr::US("state")) != 0 || changed;
}

dvr::UString dvrInternalButton::getDescription() const
{
    return getSettingSet()->getS(dvr::US("description"));
}

int dvrInternalButton::getPressCount() const
{
    return getSettingSet()->getI(dvr::US("presscounter"));
}

void dvrInternalButton::handleCommand(dvrCommand const& command)
{
    if (command.isIdent(dvr::US("press"))) {
        press();
    } else if (command.isIdent(dvr::US("state"))) {
        dvrSettingSet& settings = *getSettingSet();
        bool const down = command.param[4] == dvr::US("1");
        settings.setS(dvr::US("statedescription"), st::toUppercase(buttonText(down ? "Down" : "Up")));
        if (dvrNotifier* const tick = dvr::mainLoop().interfaceNotifier()) {
            // The setting is read when the button goes down: switching it off afterwards does not
            // cancel a pending release.
            if (down && settings.getI(dvr::US("automaticrelease")) != 0) {
                // Zeroed before subscribing, so that the first tick does not add to the count of
                // an earlier press.
                releaseTicks.store(0);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                tick->addObserver(this, DVR_NOTIFY_REFRESH);
            } else {
                tick->removeObserver(this, DVR_NOTIFY_REFRESH);
            }
        }
    }
    dvrObject::handleCommand(command);
}

void dvrInternalButton::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrObject::receiveNotify(notifier, flag, data);
    if (flag != DVR_NOTIFY_REFRESH)
        return;
    // fetch_add gives the old value: the first tick makes 0 + 1 = 1 and waits, the second 1 + 1 =
    // 2 and releases. The first may come right after the press, so it cannot serve as the delay.
    if (releaseTicks.fetch_add(1) + 1 > 1)
        getSettingSet()->setI(dvr::US("state"), 0);
}
