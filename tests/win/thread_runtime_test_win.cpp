// The thread primitives the installer gives the compiler's runtime
// (src/win/thread_runtime_win.cpp), linked here as in the installer so
// that the posix thread library stays out: exceptions thrown and caught
// on several threads at once (the unwinder's one-time set-up and frame
// lock, the exception allocator's lock, each thread's exceptions in
// flight in its own key), a lock that must exclude, a one-time call that
// must run once. No test framework: the one here links the thread
// library, whose definitions of the same functions would meet ours.
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

extern "C" {
int pthread_mutex_lock(intptr_t* m);
int pthread_mutex_unlock(intptr_t* m);
int pthread_once(long* once, void (*run)());
}

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;

intptr_t lock = -1;  // the library's static initialiser
long counter = 0;    // guarded by lock, updated without atomics
long once = 0;
volatile LONG onceRuns = 0;
volatile LONG wrongCatches = 0;

void RunOnce() {
  InterlockedIncrement(&onceRuns);
  Sleep(20);  // the other threads arrive while it runs
}

[[noreturn]] void Fail(int thread, int round) {
  throw std::runtime_error("thread " + std::to_string(thread) + " round " + std::to_string(round));
}

DWORD WINAPI Work(void* arg) {
  const int thread = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  pthread_once(&once, RunOnce);
  for (int round = 0; round < kRounds; ++round) {
    pthread_mutex_lock(&lock);
    const long seen = counter;
    if (round % 64 == 0) Sleep(0);
    counter = seen + 1;
    pthread_mutex_unlock(&lock);
    if (round % 16 == 0) {
      try {
        try {
          Fail(thread, round);
        } catch (const std::logic_error&) {
          InterlockedIncrement(&wrongCatches);
        }
      } catch (const std::runtime_error& e) {
        // Each thread catches its own exception, never another's.
        const std::string want =
            "thread " + std::to_string(thread) + " round " + std::to_string(round);
        if (want != e.what()) InterlockedIncrement(&wrongCatches);
      }
    }
  }
  return 0;
}

}  // namespace

int main() {
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = CreateThread(nullptr, 0, Work, reinterpret_cast<void*>(static_cast<intptr_t>(i)),
                              0, nullptr);
    if (!threads[i]) {
      std::printf("CreateThread failed: %lu\n", GetLastError());
      return 1;
    }
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (HANDLE h : threads) CloseHandle(h);
  int faults = 0;
  if (counter != static_cast<long>(kThreads) * kRounds) {
    std::printf("the lock let updates through: %ld of %ld\n", counter,
                static_cast<long>(kThreads) * kRounds);
    ++faults;
  }
  if (onceRuns != 1) {
    std::printf("the one-time call ran %ld times\n", static_cast<long>(onceRuns));
    ++faults;
  }
  if (wrongCatches) {
    std::printf("%ld exceptions were caught wrongly\n", static_cast<long>(wrongCatches));
    ++faults;
  }
  if (!faults) std::printf("ok\n");
  return faults ? 1 : 0;
}
