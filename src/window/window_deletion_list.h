// WindowDeletionList: elements taken out of a window while the page handles one message, deleted
// after that message.
#pragma once

#include <memory>
#include <vector>

class WindowElement;

// Owned by a page, which hands it to each window it opens (Window::setDeletionList) and calls
// deleteAll once it has handled each browser message, tick or queued call; so an editor may rebuild
// itself inside a handler of one of its own elements without deleting the element whose code is
// still running. Containers also keep one of their own for a window no page presents. Page thread
// only; the destructor deletes what is left.
class WindowDeletionList {
public:
    WindowDeletionList();
    WindowDeletionList(WindowDeletionList const&) = delete;
    WindowDeletionList& operator=(WindowDeletionList const&) = delete;
    ~WindowDeletionList();

    // Takes the element over; it must already be unlinked from its container. Null is ignored.
    void add(WindowElement* element);
    // Deletes the elements in the order they came. Elements added while they are deleted (by a
    // destructor) are deleted too.
    void deleteAll();
    bool empty() const { return m_elements.empty(); }
    std::size_t size() const { return m_elements.size(); }

private:
    std::vector<std::unique_ptr<WindowElement>> m_elements;
};
