// WindowDeletionList: deferred deletion of elements.
#include "window/window_deletion_list.h"

#include "window/window_element.h"

// Holds elements until deleteAll, or at the latest the destructor, destroys them.
WindowDeletionList::WindowDeletionList() = default;

WindowDeletionList::~WindowDeletionList()
{
    deleteAll();
}

void WindowDeletionList::add(WindowElement* element)
{
    if (element != nullptr)
        m_elements.emplace_back(element);
}

void WindowDeletionList::deleteAll()
{
    while (!m_elements.empty()) {
        std::vector<std::unique_ptr<WindowElement>> taken;
        // Swapping first lets a destructor call add safely during the clear: the newcomer lands in
        // m_elements and the loop takes it next.
        taken.swap(m_elements);
        taken.clear();
    }
}
