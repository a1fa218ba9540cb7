/* Preloaded into a program a test starts (LD_PRELOAD), it counts the heap blocks the program holds
 * and, when the program ends, writes the most it held at once, in bytes, to the file named by
 * VELMORA_HELD_MEMORY_FILE. What a program holds is the same in a plain build and under
 * AddressSanitizer, where the peak resident memory is not: that allocator keeps each block with
 * red zones and shadow, keeps its size classes apart and copies on realloc.
 *
 * In a plain build the library stands in front of the C library's allocator; under
 * AddressSanitizer it leaves the sanitizer's allocator in place and is told of each block by the
 * sanitizer's hooks (the program then runs with ASAN_OPTIONS=verify_asan_link_order=0, since the
 * library is loaded before the sanitizer's run-time). C, not C++: nothing in it may allocate. */
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static atomic_llong Held;
static atomic_llong Peak;

static void Took(long long bytes) {
    const long long now = atomic_fetch_add(&Held, bytes) + bytes;
    long long peak = atomic_load(&Peak);
    while (now > peak && !atomic_compare_exchange_weak(&Peak, &peak, now)) {
    }
}

static void Gave(long long bytes) { atomic_fetch_sub(&Held, bytes); }

#include "UnderAsan.h"

#if defined(VELMORA_UNDER_ASAN)

/* The sanitizer run-time's allocator interface. */
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
int __sanitizer_get_ownership(const volatile void* block);

__attribute__((no_sanitize_address)) static void OnMalloc(const volatile void* block, size_t size) {
    if (block) Took((long long)size);
}

__attribute__((no_sanitize_address)) static void OnFree(const volatile void* block) {
    if (block && __sanitizer_get_ownership(block)) Gave((long long)__sanitizer_get_allocated_size(block));
}

__attribute__((constructor)) static void CountHeldMemory(void) {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

#else

#include <malloc.h>

/* The C library's own entry points, which its public ones call. */
extern void* __libc_malloc(size_t size);
extern void __libc_free(void* block);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);
extern void* __libc_pvalloc(size_t size);

static void* Counted(void* block) {
    if (block) Took((long long)malloc_usable_size(block));
    return block;
}

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void free(void* block) {
    if (block) Gave((long long)malloc_usable_size(block));
    __libc_free(block);
}

void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void* realloc(void* block, size_t size) {
    const long long before = block ? (long long)malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved) {
        Gave(before);
        Counted(moved);
    } else if (block && size == 0) {
        Gave(before); /* freed */
    }
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    return realloc(block, count * size);
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** result, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *result = Counted(block);
    return 0;
}

void* valloc(size_t size) { return Counted(__libc_valloc(size)); }

void* pvalloc(size_t size) { return Counted(__libc_pvalloc(size)); }

#endif

__attribute__((destructor)) static void WriteHeldMemory(void) {
    const char* file = getenv("VELMORA_HELD_MEMORY_FILE");
    if (!file || !*file) return;
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[32];
    const int length = snprintf(text, sizeof text, "%lld\n", atomic_load(&Peak));
    if (length > 0) {
        const ssize_t written = write(fd, text, (size_t)length);
        (void)written;
    }
    close(fd);
}
