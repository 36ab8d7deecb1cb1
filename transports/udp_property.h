// The public header korvane/transports/udp_property.h holds these declarations. The tree's own code includes
// them by this name, which also brings the internal headers it has always brought.
#pragma once

#include "transports/property.h"
#include "korvane/transports/udp_property.h"
