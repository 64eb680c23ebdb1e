// The factories of the settings and rule editors.
#include "editors/editor_factories.h"

#include "editors/window_setting.h"

WindowSetting* addSetting(WindowElementContainer& container, dvrSettingSet* set, dvrSetting* setting)
{
    auto* const editor = new WindowSetting(&container, set, setting);
    container.addChild(editor, WindowElementContainer::Append);
    return editor;
}
