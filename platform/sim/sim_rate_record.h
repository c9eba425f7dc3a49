// Controls of the simulated rate record and steering mark, for tests only.
// The record lives as the volatile registry value does: until erased, or
// until the simulated Windows restarts. The mark is this process's, or
// another live process's when a test says so.
#pragma once

#include "platform/rate_record.h"

namespace sim {

// What a run that died while steering left: the record, its mark gone.
void set_rate_record(const platform::RateRecord& record);
bool rate_record_present();
platform::RateRecord rate_record();
int rate_record_writes();
// Every write of the record fails with this Win32 error (0: they succeed).
void set_rate_record_error(long error);
// Another live Tockwise steers and holds the mark.
void set_steering_mark_held_elsewhere(bool held);
bool steering_mark_held_here();

}  // namespace sim
