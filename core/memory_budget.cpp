/*
 * Works out a byte limit and answers size questions against it. A valid environment value wins
 * outright; otherwise the smallest of physical memory and two process limits is halved. The item
 * count, the fit test and the message text all derive from that one figure.
 */
#include "core/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/com/c_locale.h"

namespace {

constexpr const char* kBudgetVariable = "ZARVO_MEMORY_BUDGET_MB";
constexpr int64_t kMiB = int64_t{1} << 20;

// The budget that the environment sets, in MiB; 0 when it sets none.
int64_t BudgetFromEnvironment() {
  const char* text = std::getenv(kBudgetVariable);
  if (!text || !*text) return 0;
  char* end = nullptr;
  errno = 0;
  const long long mib = std::strtoll(text, &end, 10);
  // Trailing text such as "512MB" counts as unset, and the upper bound keeps the later
  // multiplication by kMiB from overflowing.
  if (errno != 0 || *end != '\0' || mib <= 0 || mib > INT64_MAX / kMiB) return 0;
  return mib;
}

int64_t LimitOf(int resource) {
  rlimit limit{};
  // A failed query or no limit becomes INT64_MAX, which drops out of the minimum.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  return static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, INT64_MAX));
}

}  // namespace

int64_t MemoryBudgetBytes() {
  if (const int64_t mib = BudgetFromEnvironment()) return mib * kMiB;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const int64_t physical = pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : INT64_MAX;
  return std::min({physical, LimitOf(RLIMIT_AS), LimitOf(RLIMIT_DATA)}) / 2;
}

// An item size below 1 counts as 1, which avoids dividing by zero.
int64_t MemoryBudgetItems(int64_t itemBytes) { return MemoryBudgetBytes() / std::max<int64_t>(itemBytes, 1); }

bool FitsMemoryBudget(int64_t count, int64_t itemBytes) {
  return count >= 0 && count <= MemoryBudgetItems(itemBytes);
}

std::string MemoryBudgetText() {
  return FormatC("the memory budget of %lld MiB (%s)", static_cast<long long>(MemoryBudgetBytes() / kMiB),
                 kBudgetVariable);
}
