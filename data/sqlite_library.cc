/*
 * Binds SQLite at run time by filling a table of function pointers through dlopen and dlsym. One
 * missing symbol fails the whole load, leaving an error text and an empty table.
 */
#include "data/sqlite_library.h"

#include <dlfcn.h>

namespace falbrix {

SqliteLibraryLoad OpenSqliteLibrary(const char* file) {
    SqliteLibraryLoad load;
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        load.error = std::string(file) + " kann nicht geladen werden (" + ::dlerror() + ")";
        return load;
    }
// The table is cleared on failure because its pointers lead into the library being closed. On
// success the handle is left open, which keeps them valid.
#define FALBRIX_SQLITE_LOOKUP(name)                                                       \
    load.functions.name =                                                                 \
        reinterpret_cast<decltype(&::sqlite3_##name)>(::dlsym(handle, "sqlite3_" #name)); \
    if (!load.functions.name) {                                                           \
        load.error = std::string(file) + " enthält die Funktion sqlite3_" #name " nicht"; \
        load.functions = {};                                                              \
        ::dlclose(handle);                                                                \
        return load;                                                                      \
    }
    FALBRIX_SQLITE_FUNCTIONS(FALBRIX_SQLITE_LOOKUP)
#undef FALBRIX_SQLITE_LOOKUP
    return load;
}

const SqliteLibraryLoad& SystemSqliteLibrary() {
    // A failed load is kept too: later calls return the same error without another try.
    static const SqliteLibraryLoad load = OpenSqliteLibrary(kSqliteLibraryFile);
    return load;
}

}  // namespace falbrix
