// windowChangeMessages: what the browser is told when an element of an open window reports a
// change (KWindowElementModifiedEvent): a command, a state, or updates chosen by the element's kind.
#pragma once

#include "text/ustring.h"

#include <functional>
#include <memory>
#include <vector>

class KWindowElementModifiedEvent;
class WebMessage;
class WindowElement;
struct _xmlDoc;

// The first set flag decides (disabled, state, busy, hidden, in that order) and gives one message;
// without a flag the element's kind does, from the element's values of this moment. Texts and text
// areas send " " for an empty text; password inputs send what they may show (nothing). render turns
// a re-rendered content's document into HTML (the page's main stylesheet). Page thread.
std::vector<std::unique_ptr<WebMessage>> windowChangeMessages(dvr::UString const& windowId,
                                                              WindowElement const& element,
                                                              KWindowElementModifiedEvent const& change,
                                                              std::function<dvr::UString(_xmlDoc*)> const& render);
