// SQLite, loaded on first use: only the price archive needs it, and the
// commands that show no history (balance, list, report …) should start
// without loading and relocating it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace falbrix {

// The soname of the SQLite whose header the table is compiled against.
inline constexpr const char* kSqliteLibraryFile = "libsqlite3.so.0";

// The functions the archive calls, typed from SQLite's own header so that a
// changed signature fails to compile.
#define FALBRIX_SQLITE_FUNCTIONS(X) \
    X(open_v2)                      \
    X(close_v2)                     \
    X(errmsg)                       \
    X(errcode)                      \
    X(exec)                         \
    X(free)                         \
    X(extended_result_codes)        \
    X(busy_timeout)                 \
    X(db_readonly)                  \
    X(prepare_v2)                   \
    X(prepare_v3)                   \
    X(step)                         \
    X(column_int)                   \
    X(column_int64)                 \
    X(column_double)                \
    X(column_text)                  \
    X(column_bytes)                 \
    X(column_type)                  \
    X(finalize)                     \
    X(reset)                        \
    X(clear_bindings)               \
    X(bind_text)                    \
    X(bind_int64)                   \
    X(bind_double)                  \
    X(bind_null)                    \
    X(last_insert_rowid)            \
    X(malloc64)                     \
    X(deserialize)                  \
    X(serialize)

struct SqliteLibrary {
#define FALBRIX_SQLITE_FIELD(name) decltype(&::sqlite3_##name) name = nullptr;
    FALBRIX_SQLITE_FUNCTIONS(FALBRIX_SQLITE_FIELD)
#undef FALBRIX_SQLITE_FIELD
};

// Either every function of the table, or why the library cannot be used.
struct SqliteLibraryLoad {
    SqliteLibrary functions;
    std::string error;
};

// Opens the given library file and looks up every function; a library
// that lacks one is closed again. A loaded library stays loaded.
SqliteLibraryLoad OpenSqliteLibrary(const char* file);

// kSqliteLibraryFile, opened by the first call.
const SqliteLibraryLoad& SystemSqliteLibrary();

}  // namespace falbrix
