// WindowElementContainer: an element that owns an ordered list of child elements, makes them through
// one factory per element kind, finds elements below it by id, writes its children into its XML node
// and passes every modification below it upward as KEVT_ELEMENT_MODIFIED.
#pragma once

#include "window/window_deletion_list.h"
#include "window/window_element.h"

#include <list>
#include <utility>
#include <vector>

class WindowButton;
class WindowCameraPanel;
class WindowCheckBox;
class WindowColor;
class WindowCombo;
class WindowContent;
class WindowFile;
class WindowGrid;
class WindowImage;
class WindowLineBreak;
class WindowLink;
class WindowList;
class WindowNumber;
class WindowPassword;
class WindowProgressBar;
class WindowRadioButton;
class WindowRow;
class WindowSelect;
class WindowSlider;
class WindowTabArea;
class WindowText;
class WindowTextArea;
class WindowTextInput;
class WindowTooltip;
class WindowTopic;
class dvrCamera;
template <typename T> class dvrSharedObject;

// Abstract (name stays pure). Owns its children from addChild until removeChild hands one back, or
// clear or the destructor deletes them; discardChild and clearLater hand children to the page's
// deletion list instead, for code that rebuilds a container inside a handler of one of its own
// elements. Page thread only, like every element; no lock.
class WindowElementContainer : public WindowElement {
public:
    // Where addChild puts a new child: Append at the end; any other value at the front.
    enum InsertPos : std::int32_t { Prepend = 0, Append = 1 };

    WindowElementContainer(WindowElement* parent, dvr::UString const& id);
    ~WindowElementContainer() override;

    // Takes the element over, binds its KEVT_MODIFIED (and, for a container, KEVT_ELEMENT_MODIFIED)
    // to this container and links it in. The caller adds each element once.
    virtual void addChild(WindowElement* element, InsertPos pos);
    // Unlinks the element without deleting it and unbinds it: ownership goes back to the caller and
    // its later modifications no longer reach this container. Nothing for an element not held here.
    void removeChild(WindowElement* element);
    // Deletes every child, in list order.
    void clear();
    // Unlinks the element and hands it to the deletion list (see discardList): it is deleted after
    // the message the page is handling, so a handler that runs on it may go on. Nothing for an
    // element not held here.
    void discardChild(WindowElement* element);
    // discardChild for every child.
    void clearLater();

    // The first element below this container (pre-order, depth first) whose id is the id; the
    // container itself is never matched. Null when none.
    WindowElement* element(dvr::UString const& id) const;
    // The elements below this container with a positive refresh rate, in pre-order; containers
    // themselves are never listed.
    std::vector<WindowElement*> refreshableElements() const;
    std::list<WindowElement*> const& children() const { return m_children; }

    void onAddXml(_xmlNode* node) const override;

    // Factories: each makes the element with this container as parent, hands it to the virtual
    // addChild at the end and returns it. Called on a window, the element lands in the window's last
    // content area while its parent stays the window.
    WindowList* addList(dvr::UString const& id, int width);
    WindowRow* addRow(dvr::UString const& id);
    WindowContent* addContent(dvr::UString const& id, dvr::UString const& title);
    WindowTabArea* addTabArea(dvr::UString const& id);
    // An 800 x 600 panel; the camera handle must not be empty.
    WindowCameraPanel* addCameraPanel(dvr::UString const& id, dvrSharedObject<dvrCamera> const& camera);
    WindowText* addText(dvr::UString const& text, dvr::UString const& id);
    // A text of type error; its one modification travels up at once, since it is set after adding.
    WindowText* addErrorText(dvr::UString const& id, dvr::UString const& text);
    WindowTopic* addTopic(dvr::UString const& text);
    WindowLineBreak* addLineBreak();
    WindowTooltip* addTooltip(dvr::UString const& text, dvr::UString const& id);
    WindowLink* addLink(dvr::UString const& url, dvr::UString const& label, bool newTab, dvr::UString const& id);
    WindowImage* addImage(dvr::UString const& id, dvr::UString const& source);
    WindowProgressBar* addProgressBar(dvr::UString const& id, bool indeterminate);
    // range: minimum, then maximum.
    WindowNumber* addNumber(dvr::UString const& id, dvr::UString const& label, std::pair<int, int> const& range);
    WindowFile* addFile(dvr::UString const& id, dvr::UString const& accept, dvr::UString const& prompt,
                        dvr::UString const& submitText);
    WindowRadioButton* addRadioButton(dvr::UString const& id, dvr::UString const& group, dvr::UString const& label,
                                      bool checked);
    WindowButton* addButton(dvr::UString const& id, dvr::UString const& label);
    // An input of size 30 without label.
    WindowTextInput* addTextInput(dvr::UString const& id, dvr::UString const& value, dvr::UString const& placeholder);
    // An input without placeholder whose label, silent flag, read-only flag and size are set before it
    // is added, so their modifications reach nobody.
    WindowTextInput* addTextInput(dvr::UString const& id, dvr::UString const& label, bool silent, bool readOnly,
                                  int size, dvr::UString const& value);
    // A password field with an empty value; its label is set before it is added.
    WindowPassword* addPassword(dvr::UString const& id, dvr::UString const& label, dvr::UString const& placeholder);
    WindowTextArea* addTextArea(dvr::UString const& id, dvr::UString const& text, int width, int rows, bool readOnly);
    WindowCheckBox* addCheckBox(dvr::UString const& id, dvr::UString const& label, bool checked);
    WindowColor* addColor(dvr::UString const& id, dvr::UString const& value);
    // range: minimum, then maximum; value 0.
    WindowSlider* addSlider(dvr::UString const& id, dvr::UString const& label, std::pair<int, int> const& range);
    // Without choices or selection.
    WindowSelect* addSelect(dvr::UString const& id);
    // Without options, with an empty text.
    WindowCombo* addCombo(dvr::UString const& id);
    // Without columns or rows; note height before width. Raises nothing.
    WindowGrid* addGrid(dvr::UString const& id, bool multiselect, int height, int width, bool selectable);

protected:
    // Links a new element in through the virtual addChild and returns it.
    template <typename T> T* adopt(T* element)
    {
        addChild(element, Append);
        return element;
    }
    // Where discarded children go: the deletion list of the page that presents the window above
    // (Window::setDeletionList), else this container's own list, which is emptied when it is destroyed.
    WindowDeletionList& discardList();

private:
    void onChildModified(wxEvent& event);
    void onElementInChildContainerModified(wxEvent& event);
    // Unbinds and unlinks the element; false when it is not held here.
    bool unlink(WindowElement* element);

    std::list<WindowElement*> m_children;
    WindowDeletionList m_discarded;
};
