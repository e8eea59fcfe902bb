// The engine's version numbers and build date, as the banner shows them.
#pragma once

#include <cstdint>

inline constexpr int32_t PRAXO_VERSION[4] = {19, 0, 0, 55};
inline constexpr const char* PRAXO_BUILD_DATE = "5 May 2022 ";
