// WindowElementContainer: children, the search by id, the XML of the children, the passing of
// modifications upward, and the factories.
#include "window/window_element_container.h"

#include "runtime/shared_object.h"
#include "window/window.h"
#include "window/window_camera_panel.h"
#include "window/window_combo.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_progress_bar.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <libxml/tree.h>

#include <algorithm>

namespace {

// Holds the children of a container and turns their modification events into a chain that climbs
// to the root of the tree. addChild binds handlers on the new child; they raise a container event
// on this object, which the container above has bound in the same way and passes on. The factories
// construct an element and send it through the virtual addChild, so a subclass that overrides it
// decides where the element lands. Children leave by clear, which deletes at once, or by unlink,
// on which removeChild and the deferred discardChild and clearLater rest.
wxEventTypeTag<wxEvent> containerTag(wxEventType type)
{
    return wxEventTypeTag<wxEvent>(type);
}

} // namespace

WindowElementContainer::WindowElementContainer(WindowElement* parent, dvr::UString const& id)
    : WindowElement(parent, id)
{
}

// The children are deleted while the container's members and its WindowElement base still exist.
// The container's own discard list is a member, so it is destroyed only after this body.
WindowElementContainer::~WindowElementContainer()
{
    clear();
}

// Adding the same element twice would bind it twice and list its pointer twice, and clear would
// then delete it twice.
void WindowElementContainer::addChild(WindowElement* element, InsertPos pos)
{
    element->Bind(containerTag(KEVT_MODIFIED), &WindowElementContainer::onChildModified, this);
    // A child container needs both bindings: KEVT_MODIFIED reports a change of the container
    // itself, such as setHidden, and KEVT_ELEMENT_MODIFIED one of something below it.
    if (dynamic_cast<WindowElementContainer*>(element) != nullptr)
        element->Bind(containerTag(KEVT_ELEMENT_MODIFIED), &WindowElementContainer::onElementInChildContainerModified,
                      this);
    if (pos == Append)
        m_children.push_back(element);
    else
        m_children.push_front(element);
}

// This undoes addChild. The result tells discardChild whether ownership was really taken from this
// container.
bool WindowElementContainer::unlink(WindowElement* element)
{
    // The search compares pointers only, so an element that is not held here is never
    // dereferenced. One that is held must still be alive, because the calls below use it.
    auto const found = std::find(m_children.begin(), m_children.end(), element);
    if (found == m_children.end())
        return false;
    // wxWidgets finds the binding by event type, method and handler object, so these arguments
    // must stay the same as those of Bind in addChild.
    element->Unbind(containerTag(KEVT_MODIFIED), &WindowElementContainer::onChildModified, this);
    if (dynamic_cast<WindowElementContainer*>(element) != nullptr)
        element->Unbind(containerTag(KEVT_ELEMENT_MODIFIED),
                        &WindowElementContainer::onElementInChildContainerModified, this);
    m_children.erase(found);
    return true;
}

void WindowElementContainer::removeChild(WindowElement* element)
{
    unlink(element);
}

void WindowElementContainer::clear()
{
    std::list<WindowElement*> taken;
    // The swap empties m_children before the first delete, so code that looks at the list while a
    // child is being destroyed finds it empty instead of meeting deleted pointers. The children
    // need no Unbind, since their bindings die with them.
    taken.swap(m_children);
    for (WindowElement* const child : taken)
        delete child;
}

void WindowElementContainer::discardChild(WindowElement* element)
{
    // Unlinking comes first, so that clear can no longer delete the element as well. A repeated
    // call finds nothing to unlink and does not add the element to the deletion list a second
    // time.
    if (unlink(element))
        discardList().add(element);
}

void WindowElementContainer::clearLater()
{
    // Each pass erases the front entry through unlink, which ends the loop. An iterator kept
    // across discardChild would be invalid after the erase.
    while (!m_children.empty())
        discardChild(m_children.front());
}

WindowDeletionList& WindowElementContainer::discardList()
{
    Window* root = window();
    // window() gives null for an element without parent, even when that element is a window, so a
    // window has to recognise itself here.
    if (root == nullptr)
        root = dynamic_cast<Window*>(this);
    if (root != nullptr && root->deletionList() != nullptr)
        return *root->deletionList();
    // The choice is made anew on each call: children discarded before a page has set its list stay
    // in this one, even when later ones go to the page.
    return m_discarded;
}

// Duplicate ids are not rejected; the first match wins. With a row holding "x" followed by a
// sibling also named "x", the one inside the row is returned, because a container is searched
// before the next sibling is looked at.
WindowElement* WindowElementContainer::element(dvr::UString const& id) const
{
    for (WindowElement* const child : m_children) {
        if (child->id() == id)
            return child;
        if (auto const* const container = dynamic_cast<WindowElementContainer const*>(child)) {
            if (WindowElement* const found = container->element(id))
                return found;
        }
    }
    return nullptr;
}

std::vector<WindowElement*> WindowElementContainer::refreshableElements() const
{
    std::vector<WindowElement*> found;
    for (WindowElement* const child : m_children) {
        // A container is only descended into; its own refreshRate is not asked. The returned
        // pointers carry no ownership and hold only as long as the elements exist.
        if (auto const* const container = dynamic_cast<WindowElementContainer const*>(child)) {
            std::vector<WindowElement*> const below = container->refreshableElements();
            found.insert(found.end(), below.begin(), below.end());
        } else if (child->refreshRate() > 0) {
            found.push_back(child);
        }
    }
    return found;
}

void WindowElementContainer::onAddXml(_xmlNode* node) const
{
    // toXml returns a detached node, and xmlAddChild links it below the parent node, which then
    // frees it with its tree. List order becomes document order.
    for (WindowElement const* const child : m_children)
        xmlAddChild(node, child->toXml());
}

void WindowElementContainer::onChildModified(wxEvent& event)
{
    auto const* const modification = dynamic_cast<KWindowElementModifiedEvent const*>(&event);
    if (modification == nullptr)
        return;
    // The raised event lives on the stack and ProcessEvent runs its handlers before returning, so
    // a handler that wants to keep the event must clone it.
    KWindowElementContainerEvent raised(KEVT_ELEMENT_MODIFIED, this);
    raised.setOriginalEvent(*modification);
    ProcessEvent(raised);
}

void WindowElementContainer::onElementInChildContainerModified(wxEvent& event)
{
    auto const* const below = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (below == nullptr)
        return;
    // The received event is const here, so the id is changed on a copy. For a button in row "r"
    // inside list "l", the row raises the event with id "r" and the list passes on a copy with id
    // "l", while the original event still names the button.
    std::unique_ptr<KWindowElementContainerEvent> const copy(static_cast<KWindowElementContainerEvent*>(below->Clone()));
    copy->setContainerId(id());
    ProcessEvent(*copy);
}

// As in the factories below, the constructor finishes before addChild binds the handlers, so a
// modification raised during construction does not reach this container.
WindowList* WindowElementContainer::addList(dvr::UString const& id, int width)
{
    return adopt(new WindowList(this, id, width));
}

WindowRow* WindowElementContainer::addRow(dvr::UString const& id)
{
    return adopt(new WindowRow(this, id));
}

WindowContent* WindowElementContainer::addContent(dvr::UString const& id, dvr::UString const& title)
{
    return adopt(new WindowContent(this, id, title));
}

WindowTabArea* WindowElementContainer::addTabArea(dvr::UString const& id)
{
    return adopt(new WindowTabArea(this, id));
}

WindowCameraPanel* WindowElementContainer::addCameraPanel(dvr::UString const& id,
                                                          dvrSharedObject<dvrCamera> const& camera)
{
    return adopt(new WindowCameraPanel(this, id, camera, math::Size_template<int>(800, 600)));
}

// The text comes before the id here and in addTooltip, but after it in addErrorText. Both have the
// same type, so the compiler accepts swapped arguments.
WindowText* WindowElementContainer::addText(dvr::UString const& text, dvr::UString const& id)
{
    return adopt(new WindowText(this, id, text));
}

WindowText* WindowElementContainer::addErrorText(dvr::UString const& id, dvr::UString const& text)
{
    WindowText* const added = addText(text, id);
    added->setType(WindowText::Error);
    return added;
}

WindowTopic* WindowElementContainer::addTopic(dvr::UString const& text)
{
    return adopt(new WindowTopic(this, text));
}

WindowLineBreak* WindowElementContainer::addLineBreak()
{
    return adopt(new WindowLineBreak(this));
}

WindowTooltip* WindowElementContainer::addTooltip(dvr::UString const& text, dvr::UString const& id)
{
    return adopt(new WindowTooltip(this, id, text));
}

WindowLink* WindowElementContainer::addLink(dvr::UString const& url, dvr::UString const& label, bool newTab,
                                            dvr::UString const& id)
{
    return adopt(new WindowLink(this, id, url, label, newTab));
}

WindowImage* WindowElementContainer::addImage(dvr::UString const& id, dvr::UString const& source)
{
    return adopt(new WindowImage(this, id, source));
}

WindowProgressBar* WindowElementContainer::addProgressBar(dvr::UString const& id, bool indeterminate)
{
    return adopt(new WindowProgressBar(this, id, indeterminate));
}

WindowNumber* WindowElementContainer::addNumber(dvr::UString const& id, dvr::UString const& label,
                                                std::pair<int, int> const& range)
{
    // The pair is split in order: a range of {1, 10} gives minimum 1 and maximum 10.
    return adopt(new WindowNumber(this, id, label, range.first, range.second));
}

WindowFile* WindowElementContainer::addFile(dvr::UString const& id, dvr::UString const& accept,
                                            dvr::UString const& prompt, dvr::UString const& submitText)
{
    return adopt(new WindowFile(this, id, accept, prompt, submitText));
}

WindowRadioButton* WindowElementContainer::addRadioButton(dvr::UString const& id, dvr::UString const& group,
                                                          dvr::UString const& label, bool checked)
{
    return adopt(new WindowRadioButton(this, id, group, label, checked));
}

WindowButton* WindowElementContainer::addButton(dvr::UString const& id, dvr::UString const& label)
{
    return adopt(new WindowButton(this, id, label));
}

WindowTextInput* WindowElementContainer::addTextInput(dvr::UString const& id, dvr::UString const& value,
                                                      dvr::UString const& placeholder)
{
    return adopt(new WindowTextInput(this, id, value, placeholder));
}

// The second argument is the label here, but the value in the overload with three arguments.
WindowTextInput* WindowElementContainer::addTextInput(dvr::UString const& id, dvr::UString const& label, bool silent,
                                                      bool readOnly, int size, dvr::UString const& value)
{
    auto* const input = new WindowTextInput(this, id, value, {});
    input->setLabel(label);
    input->setSilent(silent);
    input->setReadOnly(readOnly);
    input->setSize(size);
    // Adopting comes last on purpose: each setter above raises KEVT_MODIFIED, and once the input
    // is bound these would travel up as separate changes.
    return adopt(input);
}

WindowPassword* WindowElementContainer::addPassword(dvr::UString const& id, dvr::UString const& label,
                                                    dvr::UString const& placeholder)
{
    return adopt(new WindowPassword(this, id, label, placeholder));
}

WindowTextArea* WindowElementContainer::addTextArea(dvr::UString const& id, dvr::UString const& text, int width,
                                                    int rows, bool readOnly)
{
    return adopt(new WindowTextArea(this, id, text, width, rows, readOnly));
}

WindowCheckBox* WindowElementContainer::addCheckBox(dvr::UString const& id, dvr::UString const& label, bool checked)
{
    return adopt(new WindowCheckBox(this, id, label, checked));
}

WindowColor* WindowElementContainer::addColor(dvr::UString const& id, dvr::UString const& value)
{
    return adopt(new WindowColor(this, id, value));
}

WindowSlider* WindowElementContainer::addSlider(dvr::UString const& id, dvr::UString const& label,
                                                std::pair<int, int> const& range)
{
    return adopt(new WindowSlider(this, id, label, range.first, range.second));
}

WindowSelect* WindowElementContainer::addSelect(dvr::UString const& id)
{
    return adopt(new WindowSelect(this, id));
}

WindowCombo* WindowElementContainer::addCombo(dvr::UString const& id)
{
    return adopt(new WindowCombo(this, id));
}

WindowGrid* WindowElementContainer::addGrid(dvr::UString const& id, bool multiselect, int height, int width,
                                            bool selectable)
{
    return adopt(new WindowGrid(this, id, multiselect, height, width, selectable));
}
