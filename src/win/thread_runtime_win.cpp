// The few thread primitives the compiler's runtime asks for: the
// unwinder's one-time set-up and its lock on the registered frame tables,
// the exception allocator's emergency pool, and the emulated thread-local
// storage that holds each thread's exceptions in flight. The toolchain
// takes them from its posix thread library, which brings 31 KB of thread
// creation, cancellation, conditions and read-write locks the installer
// never uses; these are the same functions on the system's own calls,
// linked into the wizard's executables ahead of that library so that it
// is never pulled in.
//
// The locks guard a few instructions each, taken again only on another
// thread's exception, so a lock word that yields while it is held is
// enough. A key's destructor is not run when a thread ends: the one
// runtime user (emulated TLS) frees a thread's block there, and the
// installer's other threads are the system's, which throw none of ours.
#include <windows.h>

#include <cstdint>

namespace {

// The library's static initialiser for a lock word is -1; ours is 0 once
// initialised: either means free.
constexpr intptr_t kStaticFree = -1;
constexpr intptr_t kFree = 0;
constexpr intptr_t kHeld = 1;

constexpr long kOnceNotRun = 0;
constexpr long kOnceRunning = 1;
constexpr long kOnceDone = 2;

}  // namespace

extern "C" {

int pthread_mutex_init(intptr_t* m, const void* /*attributes*/) {
  *m = kFree;
  return 0;
}

int pthread_mutex_destroy(intptr_t* /*m*/) { return 0; }

int pthread_mutex_lock(intptr_t* m) {
  for (;;) {
    if (InterlockedCompareExchangePointer(
            reinterpret_cast<PVOID volatile*>(m), reinterpret_cast<PVOID>(kHeld),
            reinterpret_cast<PVOID>(kFree)) == reinterpret_cast<PVOID>(kFree))
      return 0;
    if (InterlockedCompareExchangePointer(
            reinterpret_cast<PVOID volatile*>(m), reinterpret_cast<PVOID>(kHeld),
            reinterpret_cast<PVOID>(kStaticFree)) == reinterpret_cast<PVOID>(kStaticFree))
      return 0;
    Sleep(0);
  }
}

int pthread_mutex_unlock(intptr_t* m) {
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(m), reinterpret_cast<PVOID>(kFree));
  return 0;
}

int pthread_once(long* once, void (*run)()) {
  volatile LONG* state = reinterpret_cast<volatile LONG*>(once);
  if (InterlockedCompareExchange(state, kOnceDone, kOnceDone) == kOnceDone) return 0;
  if (InterlockedCompareExchange(state, kOnceRunning, kOnceNotRun) == kOnceNotRun) {
    run();
    InterlockedExchange(state, kOnceDone);
    return 0;
  }
  while (InterlockedCompareExchange(state, kOnceDone, kOnceDone) != kOnceDone) Sleep(0);
  return 0;
}

int pthread_key_create(unsigned* key, void (* /*destructor*/)(void*)) {
  const DWORD slot = TlsAlloc();
  if (slot == TLS_OUT_OF_INDEXES) return 11;  // EAGAIN
  *key = slot;
  return 0;
}

void* pthread_getspecific(unsigned key) {
  // TlsGetValue clears the thread's last error on success; the unwinder
  // may ask in the middle of code that is about to read it.
  const DWORD saved = GetLastError();
  void* value = TlsGetValue(key);
  SetLastError(saved);
  return value;
}

int pthread_setspecific(unsigned key, const void* value) {
  return TlsSetValue(key, const_cast<void*>(value)) ? 0 : 22;  // EINVAL
}

}  // extern "C"
