// One header of a folder whose application header forgets it.
#pragma once

inline int second() { return 2; }
