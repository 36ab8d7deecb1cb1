// The public header korvane/transports/property.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/transports/property.h"
