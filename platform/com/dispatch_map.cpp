/*
 * Builds the table that resolves a DISPID or a name to a callable entry. With a declared
 * interface, each declared method gets one entry: the class's own when it agrees with the
 * declaration, otherwise one that ends in an automation exception. FromTypeLibrary reads the
 * declaration from text and falls back to the implemented entries alone. Both constructors sort by
 * DISPID, which the binary search in Find depends on.
 */
#include "platform/com/dispatch_map.h"

#include <algorithm>

#include "platform/com/c_locale.h"

namespace {

bool ByDispid(const DispatchEntry& a, const DispatchEntry& b) { return a.dispid < b.dispid; }

// By-reference arguments must carry exactly their type; by-value ones must
// convert.
HRESULT CheckArgument(const VARIANT& arg, VARTYPE declared) {
  if (declared & VT_BYREF) {
    const VARTYPE base = declared & ~VT_BYREF;
    // A by-reference VT_INT also satisfies a declared VT_I4, just as Arg<int*> accepts it.
    const bool same = arg.vt == declared || (base == VT_I4 && arg.vt == (VT_INT | VT_BYREF));
    return same && arg.byref ? S_OK : DISP_E_TYPEMISMATCH;
  }
  // The converted value is thrown away; only whether the conversion succeeds matters.
  Variant converted;
  return VariantChangeType(&converted, &arg, declared);
}

// A declared method that the class does not implement yet.
HRESULT InvokePending(const DispatchEntry& entry, void*, DISPPARAMS* dp, VARIANT*, UINT* argError) {
  if (!dp) return E_POINTER;
  if (dp->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (dp->cArgs != entry.params.size()) return DISP_E_BADPARAMCOUNT;
  for (UINT i = 0; i < dp->cArgs; ++i) {
    // Arguments arrive reversed: of three, declared parameter 0 is at slot 2. argError receives
    // the slot, not the parameter number.
    const UINT slot = dp->cArgs - 1 - i;
    if (HRESULT hr = CheckArgument(dp->rgvarg[slot], entry.params[i]); FAILED(hr)) {
      if (argError) *argError = slot;
      return hr;
    }
  }
  ThrowOleDispatchException(E_NOTIMPL, "this method is not available in this build");
}

// A declared method whose implementation has another name or signature.
HRESULT InvokeMismatch(const DispatchEntry&, void*, DISPPARAMS*, VARIANT*, UINT*) {
  ThrowOleDispatchException(E_UNEXPECTED, "this method's implementation does not match its declaration");
}

bool Implements(const DispatchEntry& entry, const MethodInfo& method) {
  return entry.name == method.name && entry.result == method.result &&
         std::equal(entry.params.begin(), entry.params.end(), method.params.begin(), method.params.end(),
                    [](VARTYPE type, const ParamInfo& p) { return type == p.type; });
}

}  // namespace

DispatchMap::DispatchMap(std::span<const DispatchEntry> entries) : entries_(entries.begin(), entries.end()) {
  // Stable, so among equal DISPIDs the first one given stays first and is the one Find returns.
  std::stable_sort(entries_.begin(), entries_.end(), ByDispid);
}

DispatchMap::DispatchMap(std::span<const DispatchEntry> implemented, InterfaceInfo declared)
    : declared_(std::move(declared)) {
  declaredParams_.reserve(declared_.methods.size());
  entries_.reserve(declared_.methods.size());
  for (const MethodInfo& method : declared_.methods) {
    std::vector<VARTYPE>& params = declaredParams_.emplace_back();
    for (const ParamInfo& p : method.params) params.push_back(p.type);
    const auto sameDispid = [&](const DispatchEntry& e) { return e.dispid == method.dispid; };
    const auto first = std::find_if(implemented.begin(), implemented.end(), sameDispid);
    // A DISPID implemented twice is ambiguous and counts as a mismatch, even if one of the entries
    // fits the declaration.
    if (first != implemented.end() && std::count_if(first, implemented.end(), sameDispid) == 1 &&
        Implements(*first, method)) {
      entries_.push_back(*first);
      continue;
    }
    const bool implementedOtherwise = first != implemented.end();
    // The entry only views params: its span points into declaredParams_, which has to live as long
    // as the entry does.
    entries_.push_back({method.name, method.dispid, method.result, params,
                        implementedOtherwise ? &InvokeMismatch : &InvokePending});
  }
  std::stable_sort(entries_.begin(), entries_.end(), ByDispid);
}

DispatchMap DispatchMap::FromTypeLibrary(std::span<const DispatchEntry> implemented,
                                         std::string_view typeLibrary, REFIID dispatchIid,
                                         std::string_view differences) {
  std::unique_ptr<TypeLibrary> library = ParseTypeLibrary(typeLibrary, nullptr);
  const InterfaceInfo* declared = library ? library->FindInterface(dispatchIid) : nullptr;
  if (!declared) return DispatchMap(implemented);
  // ReplaceMethods changes the interface it is given and declared is const, so a copy is edited.
  InterfaceInfo answered = *declared;
  if (!ReplaceMethods(&answered, differences, nullptr)) return DispatchMap(implemented);
  return DispatchMap(implemented, std::move(answered));
}

const DispatchEntry* DispatchMap::Find(DISPID dispid) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), dispid,
                             [](const DispatchEntry& e, DISPID id) { return e.dispid < id; });
  return it != entries_.end() && it->dispid == dispid ? &*it : nullptr;
}

const DispatchEntry* DispatchMap::Find(std::string_view name) const {
  // Entries are in DISPID order, not name order, hence the linear scan; among equal names the
  // lowest DISPID wins.
  for (const DispatchEntry& e : entries_)
    if (EqualsIgnoringCase(e.name, name)) return &e;
  return nullptr;
}
