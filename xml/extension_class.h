// The public header korvane/xml/extension_class.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/xml/extension_class.h"
