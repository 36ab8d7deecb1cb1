// The public header korvane/cdr/sequence_header.h holds these declarations. The tree's own code includes
// them by this name.
#pragma once

#include "korvane/cdr/sequence_header.h"
