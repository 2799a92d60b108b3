#include "platform/com/dispatch_map.h"

#include <algorithm>

#include "platform/com/c_locale.h"

const DispatchEntry* DispatchMap::Find(DISPID dispid) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), dispid,
                             [](const DispatchEntry& e, DISPID id) { return e.dispid < id; });
  return it != entries_.end() && it->dispid == dispid ? &*it : nullptr;
}

const DispatchEntry* DispatchMap::Find(std::string_view name) const {
  for (const DispatchEntry& e : entries_)
    if (EqualsIgnoringCase(e.name, name)) return &e;
  return nullptr;
}
