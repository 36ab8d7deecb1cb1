// The public header korvane/cdr/stream.h holds these declarations. The tree's own code includes
// them by this name, which also brings the internal headers it has always brought.
#pragma once

#include "cdr/cdr_log.h"
#include "korvane/cdr/stream.h"
