// A test binary's precompiled headers: the library set and GoogleTest.
#pragma once

#include "library.h"

#include <gtest/gtest.h>
