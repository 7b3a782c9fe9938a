// The owning wrapper for the process and thread handles that the tests' helpers start programs with.
#pragma once

#include "rtl/handles.h"

namespace testing_support {

using rtl::KernelHandle;

}  // namespace testing_support
