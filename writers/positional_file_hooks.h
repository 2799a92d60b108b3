// shapelib's file hooks over positional reads and writes. A seek only moves
// the hooks' own position: stdio's fseek, which shapelib calls before every
// record, empties the stream's buffer, asks the kernel for the position and
// reads a block ahead, three system calls a record and file.
#pragma once

#include <shapefil.h>

// Each write reaches the file before the call returns, so that a record the
// file cannot take fails in the call that wrote it: for the shapes.
SAHooks WriteThroughFileHooks();
// Writes gather in a buffer of the file's own, written out when a write
// leaves it, when it is full, and before a read, a seek from the end, a
// flush or the close: for a table written record by record, whose writes
// (a record, then the end-of-file mark the next record overwrites) are
// small.
SAHooks BufferedFileHooks();
