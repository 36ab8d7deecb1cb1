// The public header korvane/cdr/type_code.h holds these declarations. The tree's own code includes
// them by this name, which also brings the internal headers it has always brought.
#pragma once

#include "cdr/stream.h"
#include "korvane/cdr/type_code.h"
