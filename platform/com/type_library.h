// Type libraries: the description of a module's interfaces, parsed from the
// text that the module carries as a resource.
//
//   library ZARVOLib {GUID} 1.0 "documentation"
//   dispinterface _DZarvo {GUID} "documentation"
//     1 void AddPoint(I4 row, I4 col, R8 x, R8 y, R8 value)
//     53 I4 AddRandomPointsFromFile(PBSTR Path)
//   end
//   coclass Zarvo {GUID} "documentation" default _DZarvo source _DZarvoEvents
//
// Types are I2 I4 INT R4 R8 BSTR BOOL, by reference with a leading P
// (PI4, PBSTR); results are void or a by-value type. '#' outside a quoted
// text starts a comment.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

struct ParamInfo {
  VARTYPE type;
  std::string name;
};

struct MethodInfo {
  DISPID dispid;
  std::string name;
  VARTYPE result;  // VT_EMPTY for none
  std::vector<ParamInfo> params;
};

struct InterfaceInfo {
  std::string name;
  IID iid;
  std::string doc;
  std::vector<MethodInfo> methods;

  const MethodInfo* FindByDispid(DISPID dispid) const;
  const MethodInfo* FindByName(std::string_view name) const;  // case-insensitive
};

struct CoclassInfo {
  std::string name;
  CLSID clsid;
  std::string doc;
  std::string defaultInterface;
  std::string sourceInterface;
};

struct TypeLibrary {
  std::string name;
  GUID libid;
  int major = 1;
  int minor = 0;
  std::string doc;
  std::vector<InterfaceInfo> interfaces;
  std::vector<CoclassInfo> coclasses;

  const InterfaceInfo* FindInterface(std::string_view name) const;
  const InterfaceInfo* FindInterface(REFIID iid) const;
  // The event interface of the coclass whose default interface is itf.
  const InterfaceInfo* SourceOf(const InterfaceInfo& itf) const;
};

// Parses the text form above; on failure returns null and names the line and
// the fault in *error.
std::unique_ptr<TypeLibrary> ParseTypeLibrary(std::string_view text, std::string* error);

// Puts each method of `lines` (method lines of the text form above, with
// comments) in place of the interface's method of the same DISPID. On failure
// returns false, names the line and the fault in *error and leaves the
// interface as it was.
bool ReplaceMethods(InterfaceInfo* itf, std::string_view lines, std::string* error);

// Parses a type name of the text form ("PI4"); VT_ILLEGAL_TYPE when unknown.
constexpr VARTYPE VT_ILLEGAL_TYPE = 0xFFFF;
VARTYPE ParseVarType(std::string_view name);

// The description of one interface, as IDispatch::GetTypeInfo hands it out.
struct ITypeInfo : IUnknown {
  virtual const InterfaceInfo* GetInterfaceInfo() = 0;
  // The library that describes the interface (with its coclass and events).
  virtual std::shared_ptr<const TypeLibrary> GetContainingTypeLib() = 0;

 protected:
  ~ITypeInfo() = default;
};

// A type-info object over an interface of a library that outlives it.
ITypeInfo* CreateTypeInfo(std::shared_ptr<const TypeLibrary> library, const InterfaceInfo* info);
