// How the service finds, starts and stops its child: the registry value, the
// command line, the flag file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/service/service_support.h"

namespace {

using namespace service_test;
using platform::kServiceRunning;
using platform::kServiceStopped;

// A directory of the given length in characters, ending in a backslash.
std::string DirectoryOfLength(std::size_t length) {
  return "C:\\" + std::string(length - 4, 'a') + "\\";
}

using ServiceLaunch = ServiceTest;

TEST_F(ServiceLaunch, StartsTockwiseWithTheSingleArgumentAt) {
  struct Row {
    const char* name;
    std::string directory;
    std::string commandLine;
    std::string flagPath;
  } rows[] = {
      {"a blank in the path stays inside the quotation marks", kInstallDirectory,
       "\"C:\\Program Files\\Tockwise\\Tockwise.exe\" @", kFlagPath},
      {"no blank", "D:\\GPS\\", "\"D:\\GPS\\Tockwise.exe\" @", "D:\\GPS\\Shutdown.flg"},
      {"the longest value the flag path holds: 247 characters", DirectoryOfLength(247),
       "\"" + DirectoryOfLength(247) + "Tockwise.exe\" @", DirectoryOfLength(247) + "Shutdown.flg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    SetInstallPath(row.directory);
    sim::write_whole_file(row.directory + "Tockwise.exe", "MZ");
    sim::ChildWindow child = Tockwise();
    child.endsOnFile = row.flagPath;
    sim::set_child_window(child);
    bool onlyProcessHandleWhenRunning = false;
    sim::set_status_observer([&](const sim::StatusReport& report) {
      if (report.status.dwCurrentState != kServiceRunning) return;
      const sim::ProcessLaunch& launch = sim::process_launches().at(0);
      onlyProcessHandleWhenRunning =
          sim::process_handle_open(launch.process) && !sim::process_handle_open(launch.thread);
    });
    sim::send_control_at_ms(1500, platform::kServiceControlStop);

    RunServiceProgram();

    ASSERT_EQ(sim::process_launches().size(), 1u);
    const sim::ProcessLaunch& launch = sim::process_launches()[0];
    EXPECT_EQ(launch.commandLine, row.commandLine);
    EXPECT_TRUE(launch.applicationNameNull);
    EXPECT_FALSE(launch.inheritHandles);
    EXPECT_EQ(launch.creationFlags, platform::kNormalPriorityClass | platform::kCreateSuspended)
        << "suspended until it is in its job";
    EXPECT_TRUE(launch.startupInfoFromCaller);
    EXPECT_EQ(launch.currentDirectory, row.directory)
        << "started in the install folder, so that a relative LogPath lands there";
    EXPECT_TRUE(onlyProcessHandleWhenRunning) << "kept to wait for the child's end";
    EXPECT_FALSE(sim::process_handle_open(launch.process)) << "closed when the service stopped";
    EXPECT_EQ(std::string(serviceState.flagPath), row.flagPath);
    EXPECT_EQ(sim::open_registry_keys(), 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(0, kServiceRunning, 0), StopPending(1500),
                                                   Report(2000, kServiceStopped, 0)}));
  }
}

TEST_F(ServiceLaunch, DeletesAnOldFlagFileBeforeTheChildStarts) {
  sim::write_whole_file(kFlagPath, "");
  bool flagAtLaunch = true;
  sim::set_launch_observer(
      [&](const sim::ProcessLaunch&) { flagAtLaunch = sim::file_exists(kFlagPath); });
  sim::send_control_at_ms(6000, platform::kServiceControlStop);
  RunServiceProgram();
  ASSERT_EQ(sim::process_launches().size(), 1u);
  EXPECT_FALSE(flagAtLaunch);
}

// Without its final backslash the value runs into the file names: the
// program is not found, and the file deleted is one beside the folder.
TEST_F(ServiceLaunch, ValueWithoutFinalBackslashFailsTheLaunch) {
  SetInstallPath("C:\\Program Files\\Tockwise");
  sim::write_whole_file("C:\\Program Files\\TockwiseShutdown.flg", "");
  sim::write_whole_file(kFlagPath, "left over");
  RunServiceProgram();
  ASSERT_EQ(sim::process_launches().size(), 1u);
  EXPECT_EQ(sim::process_launches()[0].commandLine,
            "\"C:\\Program Files\\TockwiseTockwise.exe\" @");
  EXPECT_FALSE(sim::file_exists("C:\\Program Files\\TockwiseShutdown.flg"));
  EXPECT_TRUE(sim::file_exists(kFlagPath));
  EXPECT_EQ(Reports(), std::vector<std::string>{Report(0, kServiceStopped, kFileNotFound)});
}

TEST_F(ServiceLaunch, UnusableRegistryValueStopsWithoutTouchingAnything) {
  struct Row {
    const char* name;
    std::function<void()> setRegistry;
    std::string flagFile;  // where a flag file lies that must survive
  } rows[] = {
      {"no Marlwick key", [] {}, kFlagPath},
      {"no Tockwise key", [] { sim::create_registry_key(kMarlwickKey); }, kFlagPath},
      {"no InstallPath value", [] { sim::create_registry_key(kInstallKey); }, kFlagPath},
      {"value is a number", [] { SetInstallPathNumber(5); }, kFlagPath},
      {"value is empty", [] { SetInstallPath(""); }, "C:\\sim\\Shutdown.flg"},
      {"one character too long for the flag path: 248",
       [] { SetInstallPath(DirectoryOfLength(248)); }, DirectoryOfLength(248) + "Shutdown.flg"},
      {"fills the 512-byte buffer: 511", [] { SetInstallPath(DirectoryOfLength(511)); },
       DirectoryOfLength(511) + "Shutdown.flg"},
      {"longer than the buffer: 600", [] { SetInstallPath(DirectoryOfLength(600)); },
       DirectoryOfLength(600) + "Shutdown.flg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    row.setRegistry();
    sim::write_whole_file(row.flagFile, "left over");

    EXPECT_EQ(RunServiceProgram(), 0);

    EXPECT_EQ(Reports(), std::vector<std::string>{Report(0, kServiceStopped, kPathNotFound)});
    ExpectFixedFields();
    EXPECT_TRUE(sim::process_launches().empty());
    EXPECT_EQ(sim::startup_info_requests(), 0);
    EXPECT_EQ(sim::read_whole_file(row.flagFile), "left over");
    EXPECT_EQ(serviceState.flagPath[0], '\0');
    EXPECT_TRUE(sim::window_lookups().empty());
    EXPECT_EQ(sim::open_registry_keys(), 0);
  }
}

// On a stop or shutdown the flag file exists, empty and closed, by the time
// the manager hears that the service is stopping.
TEST_F(ServiceLaunch, StopCreatesTheFlagFileBeforeReporting) {
  struct Row {
    const char* name;
    std::uint32_t control;
    bool oldFlagFile;  // one with content appears just before the stop
  } rows[] = {
      {"stop", platform::kServiceControlStop, false},
      {"shutdown", platform::kServiceControlShutdown, false},
      {"stop over an old flag file", platform::kServiceControlStop, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    if (row.oldFlagFile) {
      sim::schedule_at_us(6400 * 1000, [] { sim::write_whole_file(kFlagPath, "old contents"); });
    }
    bool flagReady = false;
    sim::set_status_observer([&](const sim::StatusReport& report) {
      if (report.status.dwCurrentState != platform::kServiceStopPending) return;
      const platform::Handle other =
          sim::open_as_other_process(kFlagPath, platform::kGenericRead, 0);
      flagReady = other != platform::kInvalidHandle && sim::read_whole_file(kFlagPath).empty();
      if (other != platform::kInvalidHandle) platform::close_handle(other);
    });
    sim::send_control_at_ms(6500, row.control);

    RunServiceProgram();

    EXPECT_TRUE(flagReady);
    EXPECT_TRUE(sim::file_exists(kFlagPath)) << "nobody deletes it on the way down";
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(0, kServiceRunning, 0), StopPending(6500),
                                                   Report(7000, kServiceStopped, 0)}));
  }
}

// The child cannot see a flag file that was never made: it is ended after
// 10 s, and the stop is reported all the same.
TEST_F(ServiceLaunch, StopReportedAlsoWhenTheFlagFileCannotBeCreated) {
  struct Row {
    const char* name;
    std::function<void()> spoil;
    bool flagExistsAfter;
  } rows[] = {
      {"read-only flag file",
       [] {
         sim::write_whole_file(kFlagPath, "locked");
         sim::set_read_only(kFlagPath, true);
       },
       true},
      {"install folder gone", [] { sim::remove_directory(kInstallDirectory); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::set_child_window(HungChild());
    sim::schedule_at_us(3000 * 1000, row.spoil);
    sim::send_control_at_ms(6500, platform::kServiceControlStop);

    RunServiceProgram();

    ASSERT_EQ(Reports().size(), 12u);
    EXPECT_EQ(Reports()[1], StopPending(6500));
    EXPECT_EQ(Reports()[10], StopPending(15500, 10));
    EXPECT_EQ(Reports()[11], Report(16500, kServiceStopped, 0));
    EXPECT_TRUE(sim::child_end(sim::process_launches().at(0).process).terminated);
    EXPECT_EQ(sim::file_exists(kFlagPath), row.flagExistsAfter);
    if (row.flagExistsAfter) {
      EXPECT_EQ(sim::read_whole_file(kFlagPath), "locked");
    }
    EXPECT_EQ(sim::service_main_returned_us(), 16500u * 1000);
    EXPECT_EQ(sim::open_handle_count(), 1) << "only the status handle is left";
  }
}

}  // namespace
