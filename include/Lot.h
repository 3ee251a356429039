#pragma once
// The lot record as a dispatch plug-in sees it: the simulator's own class,
// not a copy, so that the pointers the hooks receive are read with the
// simulator's layout. A plug-in compiles with both this folder and the
// source folder (src/) on its include path. Its inline accessors are free to
// use; other members resolve against the executable, which exports its
// symbols.
#include "model/Lot.h"
