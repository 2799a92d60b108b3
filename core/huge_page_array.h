// The huge-page arrays are the framework's, shared with the components.
#pragma once

#include "platform/framework/huge_page_array.h"
