// The public header korvane/xml/save_context.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/xml/save_context.h"
