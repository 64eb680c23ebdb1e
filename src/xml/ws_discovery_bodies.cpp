// The WS-Discovery message bodies.
#include "xml/ws_discovery_bodies.h"

WSDiscoveryBody::~WSDiscoveryBody() = default;
