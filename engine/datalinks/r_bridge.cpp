// The binding of the R bridge library (see r_bridge.h).
#include "engine/datalinks/r_bridge.h"

#include <dlfcn.h>

#include <climits>
#include <string>

#include "engine/kernel/text_utils.h"

namespace {

// The entry `name` of the module, as a function of type F; null when absent.
template <typename F>
F entry(intptr_t module, const char* name) {
    // A null handle must not reach dlsym: on Linux it equals RTLD_DEFAULT, so the lookup would
    // search every globally visible library instead of failing.
    if (module == 0) return nullptr;
    // The cast is unchecked, so F has to match the library's real signature; a changed entry needs
    // its alias below changed with it.
    return reinterpret_cast<F>(::dlsym(reinterpret_cast<void*>(module), name));
}

using InitFn = int (*)(intptr_t*);
using DeleteFn = void (*)(intptr_t);
using QueryFn = int (*)(intptr_t, const char*);
using DimsFn = int (*)(intptr_t, const char*, int*, int*, int*);
using NumericFn = int (*)(intptr_t, const char*, int*, double*);
using TextFn = int (*)(intptr_t, const char*, int*, int*, int*, char*);
using PutNumericFn = int (*)(intptr_t, const char*, int, const int*, int, const double*);
using PutStringsFn = int (*)(intptr_t, const char*, int, int, const char*);
using LastErrorFn = int (*)(intptr_t, int*, char*);
using NaFn = int (*)(intptr_t, double*);
using InterruptCheckFn = int (*)(intptr_t, int (*)(void*), void*);

}  // namespace

intptr_t LOAD_R_LINK_DLL_FROM(const char* directory) {
    const std::string path = std::string(directory) + R_BRIDGE_LIBRARY_FILE;
    // An absent file and a failed dlopen both come back as 0, so callers have one value to test.
    if (FILE_EXISTS(path.c_str()) == 0) return 0;
    // An absolute path: the library is never searched for elsewhere.
    return reinterpret_cast<intptr_t>(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

intptr_t LOAD_R_LINK_DLL() {
    char dir[PATH_MAX];
    int32_t length = 0;
    if (PROGRAM_DIRECTORY(dir, length) == 0) return 0;
    return LOAD_R_LINK_DLL_FROM(dir);
}

// The outputs are cleared first and set only after the init entry returns 0, so a failure at any
// step leaves both at 0. The new connection is held in a local until then.
int32_t R_LINK_INIT_MODULE(intptr_t library, intptr_t& module, intptr_t& conn) {
    module = 0;
    conn = 0;
    if (library == 0) return R_BRIDGE_MISSING;
    auto init = entry<InitFn>(library, "RPraxoInit");
    if (init == nullptr) return R_BRIDGE_MISSING;
    intptr_t s = 0;
    const int32_t code = init(&s);
    if (code != 0) return code;
    module = library;
    conn = s;
    return 0;
}

// A failed load passes 0 on, which R_LINK_INIT_MODULE turns into R_BRIDGE_MISSING.
int32_t R_LINK_INIT(intptr_t& module, intptr_t& conn) { return R_LINK_INIT_MODULE(LOAD_R_LINK_DLL(), module, conn); }

int32_t R_LINK_QUERY(intptr_t module, intptr_t conn, const char* text) {
    auto f = entry<QueryFn>(module, "RPraxoQuery");
    // The missing entry has its own code here because 1 would read as a failed call.
    return f == nullptr ? R_QUERY_ENTRY_MISSING : f(conn, text);
}

void R_LINK_SET_INTERRUPT_CHECK(intptr_t module, intptr_t conn, int (*check)(void*), void* data) {
    if (auto f = entry<InterruptCheckFn>(module, "RPraxoSetInterruptCheck")) f(conn, check, data);
}

void R_LINK_DELETE(intptr_t module, intptr_t conn) {
    // Only the connection ends here; the library stays loaded and module remains a usable handle.
    if (auto f = entry<DeleteFn>(module, "RPraxoDelete")) f(conn);
}

int32_t R_LINK_GET_DIMENSIONS(intptr_t module, intptr_t conn, const char* name, int32_t& ndims, int32_t* dims,
                              int32_t& length) {
    auto f = entry<DimsFn>(module, "RPraxoGetObjectDimensions");
    if (f == nullptr) return R_BRIDGE_MISSING;
    // ndims is both input and output. Its sign is tested before the library runs, so -1 passes
    // null for dims even if the call then stores 2 in ndims. A caller reusing the variable must
    // set it again for the mode it wants.
    return f(conn, name, &ndims, ndims < 0 ? nullptr : dims, &length);
}

int32_t R_LINK_GET_NUMERIC(intptr_t module, intptr_t conn, const char* name, int32_t& count, double* values) {
    auto f = entry<NumericFn>(module, "RPraxoGetNumericObject");
    if (f == nullptr) return R_BRIDGE_MISSING;
    // As with ndims above, the sign of count on entry picks the mode; a count of 0 still passes
    // values.
    return f(conn, name, &count, count < 0 ? nullptr : values);
}

int32_t R_LINK_GET_TEXT_SIZES(intptr_t module, intptr_t conn, const char* name, int32_t& count, int32_t& nchars) {
    auto f = entry<TextFn>(module, "RPraxoGetTextObject");
    if (f == nullptr) return R_BRIDGE_MISSING;
    // The same entry as R_LINK_GET_TEXT, with null for both buffers, so a caller can learn the
    // sizes, allocate offsets and text, and then fetch.
    return f(conn, name, &count, nullptr, &nchars, nullptr);
}

int32_t R_LINK_GET_TEXT(intptr_t module, intptr_t conn, const char* name, int32_t& count, int32_t* offsets,
                        int32_t& nchars, char* text) {
    auto f = entry<TextFn>(module, "RPraxoGetTextObject");
    if (f == nullptr) return R_BRIDGE_MISSING;
    return f(conn, name, &count, offsets, &nchars, text);
}

int32_t R_LINK_PUT_NUMERIC(intptr_t module, intptr_t conn, const char* name, int32_t ndims, const int32_t* dims,
                           int32_t count, const double* values) {
    auto f = entry<PutNumericFn>(module, "RPraxoPutNumericObject");
    if (f == nullptr) return R_BRIDGE_MISSING;
    return f(conn, name, ndims, dims, count, values);
}

int32_t R_LINK_PUT_STRINGS(intptr_t module, intptr_t conn, const char* name, int32_t npos, int32_t count,
                           const char* texts) {
    auto f = entry<PutStringsFn>(module, "RPraxoPutStrings");
    if (f == nullptr) return R_BRIDGE_MISSING;
    return f(conn, name, npos, count, texts);
}

int32_t R_LINK_LAST_ERROR(intptr_t module, intptr_t conn, int32_t& length, char* text) {
    // The room is saved before length is cleared, so the early return below already reports an
    // empty text.
    const int32_t room = length;
    length = 0;
    auto f = entry<LastErrorFn>(module, "RPraxoGetLastErrorMessage");
    if (f == nullptr) return R_BRIDGE_MISSING;
    int l = room;
    const int32_t code = f(conn, &l, text);
    // The library works on the copy l, so whatever it stores there on a failure never reaches the
    // caller.
    if (code == 0) length = l;
    return code;
}

int32_t R_LINK_GET_NA(intptr_t module, intptr_t conn, double& value) {
    auto f = entry<NaFn>(module, "RPraxoGetNAReal");
    if (f == nullptr) {
        // 0.0 is also an ordinary number, so only the return code tells a failure from a real
        // result.
        value = 0.0;
        return R_BRIDGE_MISSING;
    }
    const int32_t code = f(conn, &value);
    if (code != 0) value = 0.0;
    return code;
}
