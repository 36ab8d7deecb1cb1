// The public header korvane/presentation/property.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/presentation/property.h"
