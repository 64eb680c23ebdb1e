// Rights checks and the current login.
#include "core/core.h"

void dvrCore::logout(dvrCommand const&)
{
}
