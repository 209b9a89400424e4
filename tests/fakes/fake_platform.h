// In-memory platform for unit tests and benchmarks.
#pragma once
#include "core/platform.h"
