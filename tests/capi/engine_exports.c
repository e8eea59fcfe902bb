/* The engine libraries export the desktop program's routines under their
 * plain C names: engine_exports DESKTOP_LIBRARY API_LIBRARY. The callable
 * API's engine carries them all but the model-window line reader and the
 * scalar-variable status; exit status 0 when every check held. */
#include <dlfcn.h>
#include <stdio.h>

static const char* const shared_names[] = {
    "GETOUTLOBJCOUNT", "GETOUTLOBJ", "DELETEOUTLINE", "GETOBJVWCOUNT", "GETOBJVWOBJ", "ATTRTABLEREPORT",
    "SETTABLEREPORT", "SETLISTREPORT", "BUILDLISTTABLE", "GETATTRINDEX", "GETATTRSET", "GETSETINDEX",
    "GETSETLENGTH", "GETSETMEMBERNAME", "GETNODELABELS", "GETINDEXSET", "GETSETNAME", "GTATTR", "GETVARPRIMAL",
    "GETATTRLENGTH", "GETATTRVALUES", "GETATTRNAMES", "GETROWLENGTH", "GETROWNAMES", "GETROWVALUES", "GETPERM",
    "ENDRUN", "GETMULTIMIPOBJVALS", "GETMULTIMIPTRADEOFFS", "GETHISTOGRAM", "GETNOPT", "SOLVER",
    "RESTOREMULTISOL", "RESULTSUMMARY", "DELETEKORVA", "LOADNAMES"};
static const char* const desktop_names[] = {"GTLINE", "GETSCALARCLASS"};

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    void* desktop = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* api = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (desktop == NULL || api == NULL) {
        fprintf(stderr, "cannot load: %s\n", dlerror());
        return 2;
    }
    int failures = 0;
    for (size_t i = 0; i < sizeof shared_names / sizeof shared_names[0]; ++i) {
        if (dlsym(desktop, shared_names[i]) == NULL || dlsym(api, shared_names[i]) == NULL) {
            fprintf(stderr, "missing: %s\n", shared_names[i]);
            ++failures;
        }
    }
    for (size_t i = 0; i < sizeof desktop_names / sizeof desktop_names[0]; ++i) {
        if (dlsym(desktop, desktop_names[i]) == NULL || dlsym(api, desktop_names[i]) != NULL) {
            fprintf(stderr, "desktop only: %s\n", desktop_names[i]);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
