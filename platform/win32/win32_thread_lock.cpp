// The locks on Win32: only Tockwise links this.
#include <windows.h>

#include "platform/thread_lock.h"

namespace platform {
namespace {

SRWLOCK locks[2] = {SRWLOCK_INIT, SRWLOCK_INIT};

SRWLOCK* Of(ThreadLock lock) {
  return &locks[lock == ThreadLock::kLog ? 0 : 1];
}

}  // namespace

void take_lock(ThreadLock lock) {
  AcquireSRWLockExclusive(Of(lock));
}

void release_lock(ThreadLock lock) {
  ReleaseSRWLockExclusive(Of(lock));
}

}  // namespace platform
