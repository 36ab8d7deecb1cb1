// One header of a folder whose application header includes it.
#pragma once

inline int first() { return 1; }
