// The values of the point-of-sale event types.
#include "pos/pos_events.h"

// Draws a separate type value from wxWidgets for each kind of news while static objects are
// initialized. The numbers depend on the order of such calls in the program, so code compares
// against these constants and does not store the numbers.
wxEventType const dvrEVT_POS_LIVE_RECEIPT_UPDATED = wxNewEventType();
wxEventType const dvrEVT_POS_RECEIPT_ADDED = wxNewEventType();
wxEventType const dvrEVT_POS_LOG_ACTION_ADDED = wxNewEventType();
wxEventType const dvrEVT_POS_MONEY_ACTION_ADDED = wxNewEventType();
wxEventType const dvrEVT_POS_PRICE_INQUIRY_ACTION_ADDED = wxNewEventType();
wxEventType const dvrEVT_POS_DEVICE_ADDED = wxNewEventType();
wxEventType const dvrEVT_POS_DEVICE_REMOVED = wxNewEventType();
wxEventType const dvrEVT_POS_DEVICES_CHANGED = wxNewEventType();
wxEventType const dvrEVT_POS_DEVICE_CAMERAS_CHANGED = wxNewEventType();
