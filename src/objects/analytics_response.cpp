// The analytics result entity.
#include "objects/analytics_response.h"

namespace analytics {

Response::Response(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized)
{
}

} // namespace analytics
