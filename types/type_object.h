// The public header korvane/types/type_object.h holds these declarations. The tree's own code includes
// them by this name, which also brings the internal headers it has always brought.
#pragma once

#include "cdr/stream.h"
#include "types/type_object_sequence.h"
#include "korvane/types/type_object.h"
