// What one read of the receiver's bytes gave.
#pragma once

enum class ByteRead { kFailed, kNone, kByte };
