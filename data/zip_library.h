// libzip, loaded on first use: only reading the ECB's zip of rates needs it,
// and linking it would make every start of every program load it and the
// libraries it needs (libcrypto among them).
#pragma once

#include <zip.h>

#include <string>

namespace falbrix {

// The soname of the libzip whose header the table is compiled against.
inline constexpr const char* kZipLibraryFile = "libzip.so.4";

// The libzip functions the rates reader calls, typed from libzip's own
// header so that a changed signature fails to compile.
#define FALBRIX_ZIP_FUNCTIONS(X) \
    X(error_init)                \
    X(error_fini)                \
    X(source_buffer_create)      \
    X(source_free)               \
    X(open_from_source)          \
    X(discard)                   \
    X(get_num_entries)           \
    X(stat_init)                 \
    X(stat_index)                \
    X(fopen_index)               \
    X(fread)                     \
    X(fclose)

struct ZipLibrary {
#define FALBRIX_ZIP_FIELD(name) decltype(&::zip_##name) name = nullptr;
    FALBRIX_ZIP_FUNCTIONS(FALBRIX_ZIP_FIELD)
#undef FALBRIX_ZIP_FIELD
};

// Either every function of the table, or why the library cannot be used
// (in German, for the user: the file's name and the loader's reason).
struct ZipLibraryLoad {
    ZipLibrary functions;
    std::string error;
};

// Opens the given library file and looks up every function; a library
// that lacks one is closed again. A loaded library stays loaded.
ZipLibraryLoad OpenZipLibrary(const char* file);

// kZipLibraryFile, opened by the first call.
const ZipLibraryLoad& SystemZipLibrary();

}  // namespace falbrix
