// The event ids of the source "Tockwise" in the Windows Application log:
// one id for each kind of event, so that a monitoring rule can select it.
// Their words are in events/tockwise_events.mc, the message table compiled
// into SvcTockwise.exe; tests/event_ids_test.sh keeps the two in step.
#pragma once

#include <cstdint>

namespace events {

// SvcTockwise.
constexpr std::uint32_t kServiceStarted = 1;     // Tockwise started; insert: its command line
constexpr std::uint32_t kChildNotStarted = 2;    // CreateProcessA failed; insert: its error
constexpr std::uint32_t kChildGone = 3;          // Tockwise ended or its window went
constexpr std::uint32_t kChildEndedByForce = 4;  // no end within 10 s of the stop
constexpr std::uint32_t kServiceStopped = 5;     // stopped at a stop or shutdown request

// Tockwise in service mode: a diagnostic line, as Tockwise.log has it. A
// problem's id is its first line's; its end line's id is 100 higher.
constexpr std::uint32_t kLinkLost = 101;
constexpr std::uint32_t kPortNotOpened = 102;
constexpr std::uint32_t kPortNotSetUp = 103;
constexpr std::uint32_t kNoData = 104;
constexpr std::uint32_t kNoSentences = 105;
constexpr std::uint32_t kNoGga = 106;
constexpr std::uint32_t kNoFix = 107;
constexpr std::uint32_t kSettingRefused = 108;
constexpr std::uint32_t kStatisticsUnwritable = 109;  // has no end line
// A settings warning: a bad value, a key given twice, no Tockwise.ini.
constexpr std::uint32_t kSettingsWarning = 110;  // has no end line
// The clock set for the first time after a start or after a problem: its
// absence is what a health rule alerts on. Insert: the correction.
constexpr std::uint32_t kClockSet = 111;  // has no end line
// The receiver's date (RMC, ZDA) and the PC's differ by a day or more, or
// the receiver's was moved by 1024 weeks or refused.
constexpr std::uint32_t kDateDiffers = 112;  // has no end line
// Clock steering (SteerClock=1): refused at the start; the clock stepped
// beyond the steering limit (its end, 214: steering locked); a rate that a
// dead run left in force handed back, or not (an error; the service writes
// it too); steering released because the Windows Time service began setting
// the clock (its end, 216: steering resumed).
constexpr std::uint32_t kSteeringRefused = 113;  // has no end line
constexpr std::uint32_t kClockStepped = 114;
constexpr std::uint32_t kRateLeftBehind = 115;  // has no end line
constexpr std::uint32_t kSteeringReleased = 116;
constexpr std::uint32_t kEndOffset = 100;

}  // namespace events
