/*
 * Loads libzip at run time and fills a table of typed function pointers, all or nothing. One macro
 * list drives both the table's fields and the lookups, so a function added there is declared and
 * resolved together.
 */
#include "data/zip_library.h"

#include <dlfcn.h>

namespace falbrix {

ZipLibraryLoad OpenZipLibrary(const char* file) {
    ZipLibraryLoad load;
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails in this
    // call and not at a later use.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        load.error = std::string(file) + " kann nicht geladen werden (" + ::dlerror() + ")";
        return load;
    }
// The table is emptied before dlclose, because the pointers already found would dangle once the
// library is unloaded.
#define FALBRIX_ZIP_LOOKUP(name)                                                      \
    load.functions.name =                                                             \
        reinterpret_cast<decltype(&::zip_##name)>(::dlsym(handle, "zip_" #name));     \
    if (!load.functions.name) {                                                       \
        load.error = std::string(file) + " enthält die Funktion zip_" #name " nicht"; \
        load.functions = {};                                                          \
        ::dlclose(handle);                                                            \
        return load;                                                                  \
    }
    FALBRIX_ZIP_FUNCTIONS(FALBRIX_ZIP_LOOKUP)
#undef FALBRIX_ZIP_LOOKUP
    return load;
}

const ZipLibraryLoad& SystemZipLibrary() {
    // Initialised once, even when threads race; a failed load is kept too, so later calls return
    // the same error without a retry.
    static const ZipLibraryLoad load = OpenZipLibrary(kZipLibraryFile);
    return load;
}

}  // namespace falbrix
