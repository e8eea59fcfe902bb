/* The engine libraries export every routine of the names table under its
 * plain C name: engine_exports TABLE DESKTOP_LIBRARY API_LIBRARY. A name
 * marked "both" must be found in both libraries, one marked "desktop" in the
 * desktop program's engine and not in the callable API's. Exit status 0 when
 * every check held; each missing name is printed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* The name's address in the library loaded from path; dlsym also searches
 * what the library depends on, and a name found there is no export of it. */
static int exports(void* library, const char* path, const char* name) {
    Dl_info info;
    void* address = dlsym(library, name);
    return address != NULL && dladdr(address, &info) != 0 && strcmp(info.dli_fname, path) == 0;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    FILE* table = fopen(argv[1], "r");
    void* desktop = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    void* api = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
    if (table == NULL || desktop == NULL || api == NULL) {
        fprintf(stderr, "cannot load: %s\n", table == NULL ? argv[1] : dlerror());
        return 2;
    }
    int names = 0, failures = 0;
    char line[256];
    while (fgets(line, sizeof line, table) != NULL) {
        char name[128], where[32];
        if (line[0] == '#' || sscanf(line, "%127s %31s", name, where) != 2) continue;
        ++names;
        const int both = strcmp(where, "both") == 0;
        if (!both && strcmp(where, "desktop") != 0) {
            fprintf(stderr, "bad table line: %s", line);
            ++failures;
            continue;
        }
        if (!exports(desktop, argv[2], name)) {
            fprintf(stderr, "missing in %s: %s\n", argv[2], name);
            ++failures;
        }
        const int in_api = exports(api, argv[3], name);
        if (both && !in_api) {
            fprintf(stderr, "missing in %s: %s\n", argv[3], name);
            ++failures;
        } else if (!both && in_api) {
            fprintf(stderr, "desktop only, yet in %s: %s\n", argv[3], name);
            ++failures;
        }
    }
    fclose(table);
    if (names == 0) {
        fprintf(stderr, "no names in %s\n", argv[1]);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
