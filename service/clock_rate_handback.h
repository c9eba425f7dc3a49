// Handing the clock's rate back to the system once the child has ended. A
// Tockwise that steered the clock and then died (a crash, ended from Task
// Manager, or by force at a stop) cannot do it itself; the service can, and a
// crash must never leave a wrong rate behind.
#pragma once

// A rate in force while the Windows Time service does not run can only be
// Tockwise's, and is handed back; while that service runs the rate is its
// own and is left alone, and so is a rate already handed back.
void HandBackClockRate();
