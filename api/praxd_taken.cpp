// The command file an environment took last.
#include <algorithm>
#include <cstring>

#include "api/praxd.h"
#include "api/praxd_internal.h"
#include "engine/kernel/taken_files.h"

// Copies the name into the caller's buffer, cut to size - 1 characters and ended by a zero byte:
// with size 4, "model" arrives as "mod", still returning 0.
extern "C" int KSgetTakenFilePrx(pPrxEnv env, char* text, int size) {
    if (env == nullptr || text == nullptr || size < 1 || env->state == nullptr) return 3;
    const std::string name = LAST_TAKEN_FILE(*env->state);
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
    return 0;
}
