// Checks of a control's automation interface as a late-binding host sees it:
// the methods it answers, read from its type library's text and its dispatch
// map's differences, each called by DISPID with arguments of its declared
// types. Sources that use it are built with ZARVO_SOURCE_DIR defined.
#pragma once

#include <string>
#include <vector>

#include "invoke_by_id.h"
#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"
#include "platform/com/variant.h"

// A file of the source tree, by its path from the top.
std::string ReadSourceFile(const std::string& relative);

// The interface of the type library whose methods the control answers: the
// declared ones, with those of the differences file (when given) in their place.
InterfaceInfo AnsweredInterface(const std::string& typeLibraryFile, const std::string& interfaceName,
                                const std::string& differencesFile = {});

// GetIDsOfNames answers every method's name with its DISPID.
void ExpectNamesAnswer(IDispatch* control, const InterfaceInfo& answered);

// Every method refuses one argument too many; with arguments of its declared
// types it returns its declared result type, or ends with an automation
// exception carrying E_NOTIMPL (not built yet) or, when it takes a device
// context, E_HANDLE (handle 0 is none). Returns the DISPIDs of the methods
// not built yet.
std::vector<DISPID> ExpectEveryMethodAnswers(IDispatch* control, const InterfaceInfo& answered);
