// The public header korvane/platform/sample_hash.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/platform/sample_hash.h"
