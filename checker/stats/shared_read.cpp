#include "checker/stats/shared_read.h"

#include "platform/files.h"

namespace {

constexpr std::uint32_t kReadChunk = 65536;
char chunk[kReadChunk];

}  // namespace

bool ReadWhileTockwiseWrites(const char* path,
                             void (*take)(const char* bytes, std::uint32_t length, void* context),
                             void* context) {
  const platform::Handle file = platform::create_file(
      path, platform::kGenericRead,
      platform::kFileShareRead | platform::kFileShareWrite | platform::kFileShareDelete,
      platform::kOpenExisting, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) return false;
  std::uint32_t got = 0;
  while (platform::read_file(file, chunk, sizeof chunk, got) && got > 0) take(chunk, got, context);
  platform::close_handle(file);
  return true;
}
