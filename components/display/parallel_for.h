// The display component's loops run on threads through the framework's loop.
#pragma once

#include "platform/framework/parallel_for.h"

namespace display {

using zfw::ParallelFor;
using zfw::ThreadLimit;
using zfw::WorkerCount;

}  // namespace display
