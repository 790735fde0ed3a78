// libzip, loaded on the first call of one of its functions (OnDemandLibrary.h): linked as usual,
// libzip and the crypto library it needs would be most of the start-up time of every command, also
// of the many that never open a ZIP. A program that links libzip itself (the tests' EPUB maker does)
// keeps its own definitions, and these are left out.
#include "platform/posix/OnDemandLibrary.h"

#include <cstdarg>
#include <zip.h>

#ifndef FOLIDEX_LIBZIP_SONAME
#define FOLIDEX_LIBZIP_SONAME "libzip.so"
#endif

// X(return type, name, parameters, arguments)
#define FOLIDEX_LIBZIP_FUNCTIONS(X)                                                                                    \
    X(int, zip_close, (zip_t * z), (z))                                                                                \
    X(zip_int64_t, zip_dir_add, (zip_t * z, const char* name, zip_flags_t flags), (z, name, flags))                    \
    X(void, zip_discard, (zip_t * z), (z))                                                                             \
    X(zip_error_t*, zip_get_error, (zip_t * z), (z))                                                                   \
    X(int, zip_error_code_zip, (const zip_error_t* e), (e))                                                            \
    X(int, zip_error_code_system, (const zip_error_t* e), (e))                                                         \
    X(void, zip_error_fini, (zip_error_t * e), (e))                                                                    \
    X(void, zip_error_init, (zip_error_t * e), (e))                                                                    \
    X(void, zip_error_init_with_code, (zip_error_t * e, int code), (e, code))                                          \
    X(void, zip_error_set, (zip_error_t * e, int zipError, int systemError), (e, zipError, systemError))               \
    X(const char*, zip_error_strerror, (zip_error_t * e), (e))                                                         \
    X(int, zip_error_system_type, (const zip_error_t* e), (e))                                                         \
    X(zip_int64_t, zip_error_to_data, (const zip_error_t* e, void* data, zip_uint64_t length), (e, data, length))      \
    X(int, zip_fclose, (zip_file_t * f), (f))                                                                          \
    X(zip_int64_t, zip_file_add, (zip_t * z, const char* name, zip_source_t* s, zip_flags_t flags),                    \
      (z, name, s, flags))                                                                                             \
    X(zip_error_t*, zip_file_get_error, (zip_file_t * f), (f))                                                         \
    X(int, zip_file_get_external_attributes,                                                                           \
      (zip_t * z, zip_uint64_t index, zip_flags_t flags, zip_uint8_t * system, zip_uint32_t * attributes),             \
      (z, index, flags, system, attributes))                                                                           \
    X(int, zip_file_set_external_attributes,                                                                           \
      (zip_t * z, zip_uint64_t index, zip_flags_t flags, zip_uint8_t system, zip_uint32_t attributes),                 \
      (z, index, flags, system, attributes))                                                                           \
    X(int, zip_file_set_mtime, (zip_t * z, zip_uint64_t index, time_t mtime, zip_flags_t flags),                       \
      (z, index, mtime, flags))                                                                                        \
    X(const char*, zip_file_strerror, (zip_file_t * f), (f))                                                           \
    X(zip_file_t*, zip_fopen, (zip_t * z, const char* name, zip_flags_t flags), (z, name, flags))                      \
    X(zip_file_t*, zip_fopen_index, (zip_t * z, zip_uint64_t index, zip_flags_t flags), (z, index, flags))             \
    X(zip_int64_t, zip_fread, (zip_file_t * f, void* buffer, zip_uint64_t n), (f, buffer, n))                          \
    X(zip_int8_t, zip_fseek, (zip_file_t * f, zip_int64_t offset, int whence), (f, offset, whence))                    \
    X(zip_int64_t, zip_ftell, (zip_file_t * f), (f))                                                                   \
    X(const char*, zip_get_name, (zip_t * z, zip_uint64_t index, zip_flags_t flags), (z, index, flags))                \
    X(zip_int64_t, zip_get_num_entries, (zip_t * z, zip_flags_t flags), (z, flags))                                    \
    X(zip_int64_t, zip_name_locate, (zip_t * z, const char* name, zip_flags_t flags), (z, name, flags))                \
    X(zip_t*, zip_open, (const char* path, int flags, int* error), (path, flags, error))                               \
    X(zip_t*, zip_open_from_source, (zip_source_t * s, int flags, zip_error_t* error), (s, flags, error))              \
    X(int, zip_set_archive_comment, (zip_t * z, const char* comment, zip_uint16_t length), (z, comment, length))       \
    X(int, zip_set_file_compression, (zip_t * z, zip_uint64_t index, zip_int32_t method, zip_uint32_t level),          \
      (z, index, method, level))                                                                                       \
    X(zip_source_t*, zip_source_buffer, (zip_t * z, const void* data, zip_uint64_t n, int freeData),                   \
      (z, data, n, freeData))                                                                                          \
    X(zip_source_t*, zip_source_buffer_create, (const void* data, zip_uint64_t n, int freeData, zip_error_t* error),   \
      (data, n, freeData, error))                                                                                      \
    X(zip_source_t*, zip_source_file, (zip_t * z, const char* path, zip_uint64_t start, zip_int64_t length),           \
      (z, path, start, length))                                                                                        \
    X(int, zip_source_close, (zip_source_t * s), (s))                                                                  \
    X(void, zip_source_free, (zip_source_t * s), (s))                                                                  \
    X(zip_source_t*, zip_source_function, (zip_t * z, zip_source_callback callback, void* user), (z, callback, user))  \
    X(void, zip_source_keep, (zip_source_t * s), (s))                                                                  \
    X(int, zip_source_open, (zip_source_t * s), (s))                                                                   \
    X(zip_int64_t, zip_source_read, (zip_source_t * s, void* data, zip_uint64_t n), (s, data, n))                      \
    X(int, zip_source_seek, (zip_source_t * s, zip_int64_t offset, int whence), (s, offset, whence))                   \
    X(int, zip_source_stat, (zip_source_t * s, zip_stat_t * st), (s, st))                                              \
    X(zip_int64_t, zip_source_tell, (zip_source_t * s), (s))                                                           \
    X(int, zip_stat, (zip_t * z, const char* name, zip_flags_t flags, zip_stat_t* st), (z, name, flags, st))           \
    X(int, zip_stat_index, (zip_t * z, zip_uint64_t index, zip_flags_t flags, zip_stat_t * st), (z, index, flags, st)) \
    X(void, zip_stat_init, (zip_stat_t * st), (st))                                                                    \
    X(const char*, zip_strerror, (zip_t * z), (z))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_LIBZIP_FUNCTIONS, FOLIDEX_LIBZIP_SONAME, "ZIP archives cannot be read or written")

extern "C" {

// The bitmap of the commands a source function answers: variadic, so it cannot be forwarded; it is
// libzip's own computation, a bit per command up to the -1 that ends the list. Its last named
// parameter is an enum, as <zip.h> declares it; clang warns of va_start after one, which the ABI
// takes like the int it is passed as.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t command, ...) {
    zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
    std::va_list more;
    va_start(more, command);
    for (int next; (next = va_arg(more, int)) >= 0;)
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(next);
    va_end(more);
    return bitmap;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

} // extern "C"
