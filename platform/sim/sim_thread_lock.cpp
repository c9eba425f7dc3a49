// The simulated locks: real ones, so that the sanitizers see a test that
// takes one twice.
#include <mutex>

#include "platform/thread_lock.h"

namespace platform {
namespace {

std::mutex locks[2];

std::mutex& Of(ThreadLock lock) {
  return locks[lock == ThreadLock::kLog ? 0 : 1];
}

}  // namespace

void take_lock(ThreadLock lock) {
  Of(lock).lock();
}

void release_lock(ThreadLock lock) {
  Of(lock).unlock();
}

}  // namespace platform
