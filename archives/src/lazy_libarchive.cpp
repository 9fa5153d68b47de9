// libarchive, opened on first use rather than when the program starts: loading it maps a dozen
// libraries (its compressors, XML and Unicode tables), a cost that every run of a program would
// pay while most runs read no archive. Each libarchive call the reader makes is defined here
// and goes to the library's own function. Without the library no reader can be made, so no
// other call is reached.
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

namespace {

void* symbol(const char* name) {
    static void* const library = ::dlopen(LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? ::dlsym(library, name) : nullptr;
}

}  // namespace

#define LAZY(name) static const auto real = reinterpret_cast<decltype(&::name)>(symbol(#name))
#define ON_READER(type, name)      \
    type name(struct archive* a) { \
        LAZY(name);                \
        return real(a);            \
    }
#define ON_ENTRY(type, name)             \
    type name(struct archive_entry* e) { \
        LAZY(name);                      \
        return real(e);                  \
    }

extern "C" {

struct archive* archive_read_new(void) {
    LAZY(archive_read_new);
    return real != nullptr ? real() : nullptr;
}

ON_READER(int, archive_read_support_format_7zip)
ON_READER(int, archive_read_support_format_cab)
ON_READER(int, archive_read_support_format_iso9660)
ON_READER(int, archive_read_support_format_lha)
ON_READER(int, archive_read_support_format_rar)
ON_READER(int, archive_read_support_format_rar5)
ON_READER(int, archive_read_support_format_tar)
ON_READER(int, archive_read_support_format_zip)
ON_READER(int, archive_read_support_filter_bzip2)
ON_READER(int, archive_read_support_filter_compress)
ON_READER(int, archive_read_support_filter_gzip)
ON_READER(int, archive_read_support_filter_lz4)
ON_READER(int, archive_read_support_filter_lzip)
ON_READER(int, archive_read_support_filter_lzma)
ON_READER(int, archive_read_support_filter_xz)
ON_READER(int, archive_read_support_filter_zstd)
ON_READER(int, archive_read_free)
ON_READER(int, archive_format)
ON_READER(int, archive_filter_count)
ON_READER(const char*, archive_error_string)

int archive_read_open_fd(struct archive* a, int fd, size_t blockSize) {
    LAZY(archive_read_open_fd);
    return real(a, fd, blockSize);
}

int archive_read_open_memory(struct archive* a, const void* bytes, size_t size) {
    LAZY(archive_read_open_memory);
    return real(a, bytes, size);
}

int archive_read_next_header(struct archive* a, struct archive_entry** entry) {
    LAZY(archive_read_next_header);
    return real(a, entry);
}

int archive_read_data_block(struct archive* a, const void** block, size_t* size,
                            la_int64_t* offset) {
    LAZY(archive_read_data_block);
    return real(a, block, size, offset);
}

ON_ENTRY(__LA_MODE_T, archive_entry_filetype)
ON_ENTRY(const char*, archive_entry_hardlink)
ON_ENTRY(const char*, archive_entry_symlink)
ON_ENTRY(const char*, archive_entry_pathname)
ON_ENTRY(const char*, archive_entry_pathname_utf8)
ON_ENTRY(int, archive_entry_is_data_encrypted)
ON_ENTRY(time_t, archive_entry_mtime)
ON_ENTRY(int, archive_entry_mtime_is_set)
ON_ENTRY(la_int64_t, archive_entry_size)
ON_ENTRY(int, archive_entry_size_is_set)

}  // extern "C"
