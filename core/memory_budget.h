// The memory that one table sized by a host (a node grid, the crossings of
// a calculation, the points of a smoothing) may take, so that a request
// beyond the machine is refused with a message instead of driving it into
// swap or the kernel's out-of-memory killer.
//
// By default the budget is half of the memory the process may use: the
// machine's physical memory, or its address-space or data limit (ulimit -v,
// ulimit -d) when that is smaller. The environment variable
// ZARVO_MEMORY_BUDGET_MB, a whole number of MiB, sets another budget: larger
// for bigger grids on a machine that can take them, smaller to refuse sooner.
#pragma once

#include <cstdint>
#include <string>

// The budget in bytes, read anew on every call.
int64_t MemoryBudgetBytes();
// How many items of itemBytes each fit in the budget.
int64_t MemoryBudgetItems(int64_t itemBytes);
// False for a negative count and for one whose items do not fit; the product
// is formed without overflow.
bool FitsMemoryBudget(int64_t count, int64_t itemBytes);
// The budget as messages name it: "the memory budget of 512 MiB
// (ZARVO_MEMORY_BUDGET_MB)".
std::string MemoryBudgetText();
