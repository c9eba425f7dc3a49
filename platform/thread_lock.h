// Locks between the main thread and the thread Windows runs the console's
// control handler on (platform/console.h): held briefly, never one inside
// the other. Slim reader/writer locks, which need no set-up and bring no
// thread library along. Taken and released by hand: a guard object's
// destructor would bring the exception machinery, and with it the thread
// library, into a program that throws nothing.
#pragma once

namespace platform {

enum class ThreadLock { kLog, kClockRate };

void take_lock(ThreadLock lock);
void release_lock(ThreadLock lock);

}  // namespace platform
