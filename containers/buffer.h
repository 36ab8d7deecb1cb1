// The public header korvane/containers/buffer.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/containers/buffer.h"
