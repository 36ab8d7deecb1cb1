// The public header korvane/cdr/endpoint_data.h holds these declarations. The tree's own code includes
// them by this name, which also brings the internal headers it has always brought.
#pragma once

#include "cdr/type_plugin.h"
#include "containers/buffer.h"
#include "korvane/cdr/endpoint_data.h"
