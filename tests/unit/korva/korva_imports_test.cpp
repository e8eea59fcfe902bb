// Every solver-library function the engine imports exists in libkorva: each
// name of the import list is looked up among the loaded library's exported
// symbols, and the generated files are up to date with their data.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "engine/solverlib/wrappers.h"

namespace {

const char* const kImports[] = {
#define KORVA_IMPORT(name) #name,
#include "engine/solverlib/korva_imports.inc"
#undef KORVA_IMPORT
};

const char* const kDeclared[] = {
#define KORVA_FUNCTION(name) #name,
#include "engine/solverlib/korva_functions.inc"
#undef KORVA_FUNCTION
};

TEST(KorvaImports, TheEngineImports168Functions) {
    EXPECT_EQ(std::size(kImports), 168u);
    EXPECT_EQ(std::set<std::string>(std::begin(kImports), std::end(kImports)).size(), 168u);
}

TEST(KorvaImports, EveryImportIsDeclaredInTheHeader) {
    std::set<std::string> declared(std::begin(kDeclared), std::end(kDeclared));
    for (const char* name : kImports) EXPECT_EQ(declared.count(name), 1u) << name;
}

TEST(KorvaImports, EveryImportIsExportedByTheLibrary) {
    // The library the test is linked with, found through one of its symbols.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&KScreateEnvProdCode), &info), 0);
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << info.dli_fname;
    EXPECT_NE(std::string(info.dli_fname).find("libkorva"), std::string::npos);
    for (const char* name : kImports) {
        void* symbol = dlsym(library, name);
        Dl_info where{};
        // Found, and defined in libkorva itself (not in another loaded object).
        bool in_korva = symbol != nullptr && dladdr(symbol, &where) != 0 &&
                        std::string(where.dli_fname) == std::string(info.dli_fname);
        EXPECT_TRUE(in_korva) << name << " missing from libkorva";
    }
    dlclose(library);
}

TEST(KorvaImports, EntryPointTableHoldsTheLibrarysFunctions) {
    const KorvaEntryPoints& table = korva_library_entry_points();
    EXPECT_EQ(table.KSgetLPData, &KSgetLPData);
    EXPECT_EQ(table.KScreateEnvProdCode, &KScreateEnvProdCode);
    EXPECT_EQ(table.KSregress, &KSregress);
    EXPECT_EQ(&korva_entry_points(), &table);
    static_assert(sizeof(KorvaEntryPoints) == std::size(kDeclared) * sizeof(void*));
}

TEST(KorvaImports, GeneratedWrappersAreUpToDate) {
    const std::string data = PRAXO_TEST_DATA;
    const std::string root = data.substr(0, data.rfind("/tests/unit/"));
    const std::string command = "python3 " + root + "/tools/gen_wrappers.py --check";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
