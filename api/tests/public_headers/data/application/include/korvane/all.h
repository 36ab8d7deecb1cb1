// An application header that includes only one of the other two headers of its folder.
#pragma once

#include "korvane/first.h"
