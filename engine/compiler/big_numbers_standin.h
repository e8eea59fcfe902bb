// Stand-in until the compile driver exists: the count of numbers that the
// compiler truncated to the engine's infinity (message 234).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

int32_t TRUNCATED_NUMBER_COUNT(const PRXTYPE& st);
