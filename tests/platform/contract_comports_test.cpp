// What the check relies on from the COM port list, the port opening and the
// time-rights queries, on both faces (no COM ports are mapped in either).
#include <gtest/gtest.h>

#include "platform/comports.h"
#include "platform/time_rights.h"

namespace {

using namespace platform;

TEST(ContractComPorts, ListIsRisingWithoutRepeatsAndWithinCapacity) {
  int numbers[8] = {};
  const int count = list_com_ports(numbers, 8);
  ASSERT_GE(count, 0);
  ASSERT_LE(count, 8);
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(numbers[i], 1);
    EXPECT_LE(numbers[i], 255);
    if (i > 0) {
      EXPECT_LT(numbers[i - 1], numbers[i]);
    }
  }
  int one[1] = {-1};
  EXPECT_LE(list_com_ports(one, 1), 1);
}

struct AbsentRow {
  const char* name;
  const char* device;
};

const AbsentRow kAbsent[] = {
    {"short form", "COM9"},
    {"long form", "\\\\.\\COM42"},
    {"the highest", "\\\\.\\COM255"},
};

TEST(ContractComPorts, AnAbsentPortIsToldFromOneInUse) {
  for (const AbsentRow& row : kAbsent) {
    SCOPED_TRACE(row.name);
    Handle port = 0;
    std::uint32_t error = 0;
    EXPECT_EQ(open_com_port(row.device, port, error), PortOpenResult::kAbsent);
    EXPECT_EQ(port, kInvalidHandle);
    EXPECT_EQ(error, static_cast<std::uint32_t>(kErrorFileNotFound));
  }
}

TEST(ContractTimeRights, QueriesAnswerWithoutChangingAnything) {
  const bool first = holds_set_time_privilege();
  EXPECT_EQ(holds_set_time_privilege(), first) << "asking does not enable or drop it";
  const TimeServiceState state = time_service_state();
  EXPECT_EQ(time_service_state(), state);
}

}  // namespace
