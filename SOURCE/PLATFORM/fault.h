// Test builds only: a seam that makes the Nth operation of a kind fail.
#pragma once

namespace dos {

enum class FaultOp { Open, Read, Write, Flush, Close, Sync, Rename, Delete, Alloc };

#ifdef DOS_FAULT_SEAM
bool InjectFault(FaultOp op);
#else
inline bool InjectFault(FaultOp) { return false; }
#endif

}  // namespace dos
