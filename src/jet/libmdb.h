// libmdb's header for C++: glib is included first, outside the header's
// extern "C" block, whose C linkage glib's C++ templates do not accept.
#pragma once

#include <glib.h>
#include <mdbtools.h>
