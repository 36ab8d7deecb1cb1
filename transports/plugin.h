// The public header korvane/transports/plugin.h holds these declarations. The tree's own code includes
// them by this name, which also brings the internal headers it has always brought.
#pragma once

#include "transports/address.h"
#include "transports/property.h"
#include "korvane/transports/plugin.h"
