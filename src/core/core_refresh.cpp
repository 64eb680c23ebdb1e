// The main-loop refresh pass and incoming events.
#include "core/core.h"

void dvrCore::refresh(dvrCommand const&)
{
}
