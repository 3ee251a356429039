#pragma once
// The lot record as a dispatch plug-in sees it: the simulator's own class,
// not a copy, so that the pointers the hooks receive are read with the
// simulator's layout. A plug-in compiles with both this folder and the
// source folder (src/) on its include path. Its inline accessors are free to
// use; other members resolve against the executable, which exports its
// symbols.
//
// A Lot* stays valid until the lot leaves the factory, and no longer: it
// must not be kept, read or passed to SimulatorModelAPI after that. A lot
// that was never split leaves with a call of DispatchPolicy::ClearValue (the
// pointer is valid until that call returns); split and merged lots leave
// with no call at all. A plug-in that keeps lots between calls must
// therefore find them again (in a queue it asks for, or in the lot a hook
// is given) rather than trust its own copies.
#include "model/Lot.h"
