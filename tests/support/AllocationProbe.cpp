// Counting hooks for heap and lock calls made inside marked stretches of a thread.
#include "tests/support/AllocationProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(PULVANO_SANITIZED)
#include <sanitizer/allocator_interface.h>
#endif

namespace engine::audiotest {
namespace {

// Plain zero-initialised thread-local: no constructor, so reading it inside malloc cannot allocate.
thread_local bool counted = false;
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> frees{0};
std::atomic<uint64_t> locks{0};
std::atomic<uint64_t> blocks{0};

}  // namespace

void AllocationProbe::OnRenderBegin() {
    counted = true;
}

void AllocationProbe::OnRenderEnd(const float*, int) {
    counted = false;
    blocks.fetch_add(1, std::memory_order_relaxed);
}

ProbeCounts AllocationProbe::Counts() {
    return {allocations.load(), frees.load(), locks.load(), blocks.load()};
}

void AllocationProbe::Reset() {
    allocations = 0;
    frees = 0;
    locks = 0;
    blocks = 0;
}

void ProbeMarkThread(bool on) {
    counted = on;
}

}  // namespace engine::audiotest

using engine::audiotest::allocations;
using engine::audiotest::counted;
using engine::audiotest::frees;
using engine::audiotest::locks;

namespace {

inline void CountAllocation() {
    if (counted) allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void CountFree(const void* p) {
    if (counted && p) frees.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(PULVANO_SANITIZED)
// The sanitizers own malloc; they call these hooks for every allocation and free, operator new included.
namespace {
void OnMalloc(const volatile void*, size_t) {
    CountAllocation();
}
void OnFree(const volatile void* p) {
    CountFree(const_cast<const void*>(p));
}
const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// glibc's allocator under its internal names: the replacements count, then forward to it.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    CountAllocation();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    CountAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    CountAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) {
    CountFree(p);
    __libc_free(p);
}
}

// operator new and delete go straight to glibc and count once, whatever libstdc++ would have done.
void* operator new(size_t size) {
    CountAllocation();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    CountAllocation();
    return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    CountFree(p);
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}
#endif

// Lock calls are counted in every build; the real functions are looked up once, before main.
namespace {
using LockFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
LockFn realLock = nullptr;
LockFn realTryLock = nullptr;
RwFn realRdLock = nullptr;
RwFn realWrLock = nullptr;

#if defined(PULVANO_TSAN)
}  // namespace
// ThreadSanitizer's own lock functions, which it links into the binary under these names. Our functions
// replace its interceptors, so they hand each lock on to them: bypassing them would hide every lock from
// it, and it would then report each unlock as one of an unlocked mutex.
extern "C" int __interceptor_pthread_mutex_lock(pthread_mutex_t*);
extern "C" int __interceptor_pthread_mutex_trylock(pthread_mutex_t*);
extern "C" int __interceptor_pthread_rwlock_rdlock(pthread_rwlock_t*);
extern "C" int __interceptor_pthread_rwlock_wrlock(pthread_rwlock_t*);
namespace {
__attribute__((constructor)) void ResolveLocks() {
    realLock = __interceptor_pthread_mutex_lock;
    realTryLock = __interceptor_pthread_mutex_trylock;
    realRdLock = __interceptor_pthread_rwlock_rdlock;
    realWrLock = __interceptor_pthread_rwlock_wrlock;
}
#else
__attribute__((constructor)) void ResolveLocks() {
    realLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    realTryLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
    realRdLock = reinterpret_cast<RwFn>(dlsym(RTLD_NEXT, "pthread_rwlock_rdlock"));
    realWrLock = reinterpret_cast<RwFn>(dlsym(RTLD_NEXT, "pthread_rwlock_wrlock"));
}
#endif

inline void CountLock() {
    if (counted) locks.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    CountLock();
    if (!realLock) ResolveLocks();
    return realLock(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    CountLock();
    if (!realTryLock) ResolveLocks();
    return realTryLock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    CountLock();
    if (!realRdLock) ResolveLocks();
    return realRdLock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    CountLock();
    if (!realWrLock) ResolveLocks();
    return realWrLock(l);
}
}
