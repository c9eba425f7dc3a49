// Plain types shared by the platform seam. The logic never sees <windows.h>;
// the win32 face converts these to and from the real structures.
#pragma once

#include <cstdint>

namespace platform {

// A Win32 HANDLE (or HKEY, SERVICE_STATUS_HANDLE) as an integer.
using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;  // INVALID_HANDLE_VALUE
constexpr Handle kNullHandle = 0;

// CreateFileA access, share modes, dispositions and attributes (Win32 values).
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kFileShareRead = 0x1u;
constexpr std::uint32_t kFileShareWrite = 0x2u;
constexpr std::uint32_t kFileShareDelete = 0x4u;  // others may rename or delete it
constexpr std::uint32_t kCreateAlways = 2;
constexpr std::uint32_t kOpenExisting = 3;
constexpr std::uint32_t kOpenAlways = 4;
constexpr std::uint32_t kFileAttributeNormal = 0x80u;

// Win32 error codes the logic looks at.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorBadCommand = 22;  // a USB serial adapter pulled out
constexpr long kErrorGenFailure = 31;
constexpr long kErrorSharingViolation = 32;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorOperationAborted = 995;
constexpr long kErrorPrivilegeNotHeld = 1314;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;
constexpr long kErrorUnsupportedType = 1630;

}  // namespace platform
