@echo off
rem Removes the Windows service "SvcTockwise", the registry key that names
rem the install folder and the event source, and makes sure no Tockwise.exe of
rem this folder is left running, whatever state the service is in. Run it as
rem administrator. Tockwise.log and Tockwise.ini stay.
rem
rem   uninstall.cmd [/quiet] [/installed]
rem
rem It removes only what install.cmd set up from this folder: a service whose
rem program is another folder's SvcTockwise.exe (another copy, or the
rem Windows Installer package) is left alone and said so. With /installed it
rem removes Tockwise installed from the zip wherever it is (the folder of the
rem service's SvcTockwise.exe, or the one InstallPath names): run from a
rem deployment tool's cache or from anywhere.
rem
rem Exit codes (DEPLOY.txt lists them too):
rem   0 removed, or there was nothing to remove
rem   4 the registry could not be changed
rem   5 not run as administrator
rem   6 the service could not be removed
rem   7 Tockwise is installed by its Windows Installer package
rem   9 the service runs another folder's SvcTockwise.exe
rem  12 ended before it could start its work (with /quiet: its messages could
rem     not be written to %TEMP%)
rem  15 an option it does not know
rem  21 removed, but Windows Time could not be put back as it was before
rem     install.cmd /serve (the values kept for it stay: run uninstall.cmd again)
rem
rem Where install.cmd /serve set Windows Time up as this site's time server,
rem timeserver.cmd /restore puts it back as it was and takes its firewall rule
rem away, before the registry key that keeps the old values goes.
rem
rem With /quiet it never waits for a key, and its messages go to the console
rem and are added to uninstall.log in the folder; without it, it waits for a
rem key at the end only after a person's double-click, as in install.cmd.
rem The folder is used only as !FOLDER! and every reg command names the 64-bit
rem registry (/reg:64), as in install.cmd.
setlocal DisableDelayedExpansion
set "FOLDER=%~dp0"
set "SCRIPT=%~nx0"
rem cmd's command line without its quotation marks (removed before the line
rem is parsed, so that & and the like in it stay inside the quotes of set).
set "BARE_CMDLINE=%cmdcmdline:"=%"
set "QUIET="
set "INSTALLED="
set "UNKNOWN_OPTION="
:options
if "%~1"=="" goto :options_done
if /i "%~1"=="/quiet" set "QUIET=1"
if /i "%~1"=="/installed" set "INSTALLED=1"
if /i not "%~1"=="/quiet" if /i not "%~1"=="/installed" set "UNKNOWN_OPTION=%~1"
shift
goto :options
:options_done
setlocal EnableDelayedExpansion
set "SERVICE=SvcTockwise"
set "VENDOR_KEY=HKLM\SOFTWARE\Marlwick"
set "KEY=!VENDOR_KEY!\Tockwise"
set "EVENT_KEY=HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Tockwise"
set "SERVICE_KEY=HKLM\SYSTEM\CurrentControlSet\Services\!SERVICE!"
set "PACKAGE_KEY=HKLM\SOFTWARE\Classes\Installer\UpgradeCodes\A7F6C0E525B3E8C4D9B1A7F4E2C6B813"
set "STAMP=!RANDOM!"
set "OUT=!TEMP!\tockwise-uninstall-!STAMP!.txt"
set "RUN_OUT=!TEMP!\tockwise-uninstall-!STAMP!-run.txt"
rem A failure code until the work is done, as in install.cmd.
set "RC=12"
call :decide_pause
if not defined QUIET (
  call :main
) else (
  call :main >"!RUN_OUT!" 2>&1
  call :keep_log
)
if exist "!OUT!" del "!OUT!" >nul 2>&1
if defined PAUSE_AT_END pause
exit /b !RC!

:main
call :require_admin
if not "!ADMIN!"=="yes" goto :not_admin
if defined UNKNOWN_OPTION goto :unknown_option
reg query "!PACKAGE_KEY!" /reg:64 >nul 2>&1
if not errorlevel 1 goto :package_installed
if defined INSTALLED call :installed_folder

call :query_service
if defined NO_SERVICE goto :no_service
call :value_names_this_folder "!SERVICE_KEY!" ImagePath SvcTockwise.exe
if not "!OURS!"=="yes" goto :foreign_service
call :stop_service
sc delete !SERVICE! >"!OUT!" 2>&1
set "SC_RC=!errorlevel!"
if not "!SC_RC!"=="0" goto :delete_failed
echo Service !SERVICE! removed.
goto :registry

:no_service
echo Service !SERVICE! is not installed.
call :end_tockwise

:registry
call :restore_time
rem The key and the event source go only while they name this folder; the key
rem stays while it keeps Windows Time's old values.
call :value_names_this_folder "!KEY!" InstallPath ""
if defined RESTORE_FAILED goto :event_source
if not "!OURS!"=="yes" goto :event_source
reg delete "!KEY!" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
echo Registry key !KEY! removed.

:event_source
call :value_names_this_folder "!EVENT_KEY!" EventMessageFile SvcTockwise.exe
if not "!OURS!"=="yes" goto :vendor_key
reg delete "!EVENT_KEY!" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
echo Event source Tockwise removed from the Application log.

:vendor_key
rem HKLM\SOFTWARE\Marlwick goes too, but only when nothing else is left in it.
call :key_is_empty "!VENDOR_KEY!"
if not "!EMPTY!"=="yes" goto :flag
reg delete "!VENDOR_KEY!" /f /reg:64 >nul 2>&1
if not errorlevel 1 echo Registry key !VENDOR_KEY! removed ^(it was empty^).

:flag
if exist "!FOLDER!Shutdown.flg" del "!FOLDER!Shutdown.flg" >nul 2>&1
if exist "!FOLDER!Shutdown.flg" echo Could not delete Shutdown.flg; delete it by hand.
echo Tockwise.log and Tockwise.ini stay in the install folder; delete the folder to remove them.
if defined RESTORE_FAILED goto :restore_failed
call :time_service_off
if defined TIME_SERVICE_OFF echo Windows Time is !TIME_SERVICE_OFF! on this PC: if that was done for Tockwise, turn it back on ^(README.txt, section 5, Removing^).
set "RC=0"
exit /b 0

rem --- subroutines ---------------------------------------------------------

rem Windows Time back as it was before install.cmd /serve, where it kept the
rem values it found (elsewhere nothing is said of Windows Time). It runs from
rem this folder by its bare name, so that nothing of the folder's name passes
rem through call.
:restore_time
set "RESTORE_FAILED="
reg query "!KEY!\TimeServer" /reg:64 >nul 2>&1
if errorlevel 1 exit /b 0
if not exist "!FOLDER!timeserver.cmd" exit /b 0
cd /d "!FOLDER!"
if errorlevel 1 exit /b 0
call timeserver.cmd /restore
set "RESTORE_RC=!errorlevel!"
if not "!RESTORE_RC!"=="0" set "RESTORE_FAILED=1"
exit /b 0

rem /installed: FOLDER becomes the folder Tockwise is installed in, the folder
rem of the service's program when that is a SvcTockwise.exe (ImagePath,
rem quotation marks off), else the one InstallPath names. Nothing installed:
rem FOLDER stays, and there is nothing to remove.
:installed_folder
set "VALUE="
for /f "tokens=1,2,*" %%a in ('reg query "!SERVICE_KEY!" /v ImagePath /reg:64 2^>nul') do (
  if /i "%%a"=="ImagePath" set "VALUE=%%~c"
)
if defined VALUE (
  call set "TAIL=%%VALUE:~-16%%"
  if /i "!TAIL!"=="\SvcTockwise.exe" (
    call set "FOLDER=%%VALUE:~0,-15%%"
    exit /b 0
  )
)
set "VALUE="
for /f "tokens=1,2,*" %%a in ('reg query "!KEY!" /v InstallPath /reg:64 2^>nul') do (
  if /i "%%a"=="InstallPath" set "VALUE=%%c"
)
if defined VALUE set "FOLDER=!VALUE!"
exit /b 0

rem TIME_SERVICE_OFF says how the Windows Time service was turned off (README
rem step 5 has it disabled; a PC serving time has only its NTP client off),
rem from the registry, which no language of Windows translates; empty while
rem it is on.
:time_service_off
set "TIME_SERVICE_OFF="
set "W32TIME_KEY=HKLM\SYSTEM\CurrentControlSet\Services\W32Time"
for /f "tokens=1,2,3" %%a in ('reg query "!W32TIME_KEY!" /v Start /reg:64 2^>nul') do (
  if /i "%%a"=="Start" if "%%c"=="0x4" set "TIME_SERVICE_OFF=disabled"
)
if defined TIME_SERVICE_OFF exit /b 0
for /f "tokens=1,2,3" %%a in ('reg query "!W32TIME_KEY!\TimeProviders\NtpClient" /v Enabled /reg:64 2^>nul') do (
  if /i "%%a"=="Enabled" if "%%c"=="0x0" set "TIME_SERVICE_OFF=running with its NTP client off"
)
exit /b 0

rem Stops the service when it runs. It reports STOPPED once Tockwise has ended;
rem a Tockwise the service no longer controls is ended through the flag file.
:stop_service
if "!STATE!"=="1" goto :stop_service_done
echo Stopping !SERVICE! ...
rem A service that cannot take the stop (its process crashed) is not waited
rem for; the flag file below still ends a Tockwise it left running.
sc stop !SERVICE! >"!OUT!" 2>&1
set "SC_RC=!errorlevel!"
if not "!SC_RC!"=="0" (
  echo Could not stop !SERVICE! with sc stop; ending Tockwise through Shutdown.flg instead.
  call :sc_failed
  goto :stop_service_done
)
set /a WAITED=0
:stop_service_wait
call :query_service
if "!STATE!"=="1" goto :stop_service_done
if !WAITED! geq 20 goto :stop_service_done
call :sleep 1
set /a WAITED+=1
goto :stop_service_wait
:stop_service_done
call :end_tockwise
exit /b 0

rem Makes sure no Tockwise.exe runs from this folder: Tockwise ends at the end
rem of its pass (within about 3 s) once Shutdown.flg exists. Where tasklist
rem lists programs, the wait ends as soon as no Tockwise.exe is left (at most
rem 10 s); elsewhere it lasts 5 s.
:end_tockwise
if not exist "!FOLDER!Shutdown.flg" copy /y nul "!FOLDER!Shutdown.flg" >nul
set /a WAITED=0
:end_tockwise_wait
call :tockwise_runs
if "!RUNS!"=="no" exit /b 0
if "!RUNS!"=="unknown" if !WAITED! geq 5 exit /b 0
if !WAITED! geq 10 (
  echo A Tockwise.exe is still running after 10 s. If it is the one in this folder, end it in Task Manager.
  exit /b 0
)
call :sleep 1
set /a WAITED+=1
goto :end_tockwise_wait

rem RUNS: yes when tasklist lists a Tockwise.exe, no when it lists none,
rem unknown when tasklist printed nothing at all.
:tockwise_runs
set "RUNS=unknown"
for /f "delims=" %%l in ('tasklist /nh /fo csv /fi "imagename eq Tockwise.exe" 2^>nul') do (
  set "LINE=%%l"
  if "!RUNS!"=="unknown" set "RUNS=no"
  if /i not "!LINE:Tockwise.exe=!"=="!LINE!" set "RUNS=yes"
)
exit /b 0

rem EMPTY=yes when the key exists and holds neither values nor subkeys
rem (reg query then prints at most the key's own name).
:key_is_empty
set "EMPTY=no"
reg query "%~1" /reg:64 >nul 2>&1
if errorlevel 1 exit /b 0
set /a ENTRIES=0
for /f "delims=" %%l in ('reg query "%~1" /reg:64 2^>nul') do (
  if /i not "%%l"=="HKEY_LOCAL_MACHINE\SOFTWARE\Marlwick" set /a ENTRIES+=1
)
if !ENTRIES! equ 0 set "EMPTY=yes"
exit /b 0

rem STATE and EXIT_CODE as sc query shows them (STATE 1 stopped, 2 start
rem pending, 3 stop pending, 4 running; none when there is no service).
rem Windows translates sc's labels (STATE is STATUS in German, ETAT in French,
rem STATO in Italian), never the state's code word after its number: the state
rem is the number before RUNNING, STOPPED, START_PENDING or STOP_PENDING, the
rem exit code the number on the next line with a colon. NO_SERVICE is set when
rem sc query ends with 1060 (no such service); an sc that ends a failed query
rem with another code (Wine's ends with 1) counts only when the service's
rem registry key is missing too.
:query_service
set "STATE="
set "EXIT_CODE="
set "NEXT_IS_EXIT_CODE="
set "NO_SERVICE="
sc query !SERVICE! >nul 2>&1
set "QUERY_RC=!errorlevel!"
if "!QUERY_RC!"=="1060" set "NO_SERVICE=1"
if not "!QUERY_RC!"=="0" if not defined NO_SERVICE (
  reg query "!SERVICE_KEY!" /reg:64 >nul 2>&1
  if errorlevel 1 set "NO_SERVICE=1"
)
if defined NO_SERVICE exit /b 0
for /f "tokens=1,* delims=:" %%a in ('sc query SvcTockwise 2^>nul') do call :query_line %%b
exit /b 0

rem query_line VALUE...: the words after the first colon of a line of sc
rem query's output.
:query_line
if "%~1"=="" exit /b 0
if defined NEXT_IS_EXIT_CODE (
  set "EXIT_CODE=%~1"
  set "NEXT_IS_EXIT_CODE="
)
for %%w in (STOPPED START_PENDING STOP_PENDING RUNNING) do (
  if "%~2"=="%%w" (
    set "STATE=%~1"
    set "NEXT_IS_EXIT_CODE=1"
  )
)
exit /b 0

rem sleep SECONDS (ping waits a second between its echoes; timeout needs a console)
:sleep
set /a PINGS=%~1+1
ping -n !PINGS! 127.0.0.1 >nul 2>&1
exit /b 0

rem ADMIN=yes when this runs with administrator rights, as in install.cmd
rem (a 32-bit prompt reaches the 64-bit fltmc through Sysnative).
:require_admin
set "ADMIN=no"
set "FLTMC=fltmc"
if exist "!SystemRoot!\Sysnative\fltmc.exe" set "FLTMC=!SystemRoot!\Sysnative\fltmc.exe"
"!FLTMC!" >nul 2>&1
set "ADMIN_RC=!errorlevel!"
if "!ADMIN_RC!"=="0" set "ADMIN=yes"
if not "!ADMIN_RC!"=="9009" exit /b 0
net session >nul 2>&1
if not errorlevel 1 set "ADMIN=yes"
exit /b 0

rem value_names_this_folder KEY VALUE FILE: OURS=yes when the registry value
rem (quotation marks taken off) is this folder followed by FILE, case
rem ignored; no when it names something else or is missing.
:value_names_this_folder
set "OURS=no"
set "VALUE="
for /f "tokens=1,2,*" %%a in ('reg query "%~1" /v %~2 /reg:64 2^>nul') do (
  if /i "%%a"=="%~2" set "VALUE=%%~c"
)
if not defined VALUE exit /b 0
if /i "!VALUE!"=="!FOLDER!%~3" set "OURS=yes"
exit /b 0

rem Prints what sc said and its exit code, with advice for the codes that have one.
:sc_failed
if exist "!OUT!" type "!OUT!"
echo sc ended with exit code !SC_RC!.
if "!SC_RC!"=="5" echo Access is denied: run uninstall.cmd as administrator ^(right-click it, "Run as administrator"^).
if "!SC_RC!"=="1072" echo The service is already marked for deletion: Windows removes it once no program has it open ^(close the Services window^).
exit /b 0

rem Decides PAUSE_AT_END, as in install.cmd: only after a person's
rem double-click (the script's name in cmd's command line, an interactive
rem session, not LocalSystem, input from a console), never with /quiet.
:decide_pause
set "PAUSE_AT_END="
if defined QUIET exit /b 0
if not defined BARE_CMDLINE exit /b 0
call set "WITHOUT_SCRIPT=%%BARE_CMDLINE:!SCRIPT!=%%"
if /i "!WITHOUT_SCRIPT!"=="!BARE_CMDLINE!" exit /b 0
if not defined SESSIONNAME exit /b 0
if /i "!USERNAME!"=="!COMPUTERNAME!$" exit /b 0
timeout /t 0 >nul 2>&1
if errorlevel 1 exit /b 0
set "PAUSE_AT_END=1"
exit /b 0

rem Adds this /quiet run's messages to uninstall.log in the folder (a line
rem with the date and time first) and shows them.
:keep_log
if exist "!RUN_OUT!" type "!RUN_OUT!"
echo === uninstall.cmd /quiet, !DATE! !TIME!, exit code !RC!>>"!FOLDER!uninstall.log"
if exist "!RUN_OUT!" type "!RUN_OUT!">>"!FOLDER!uninstall.log"
if exist "!RUN_OUT!" del "!RUN_OUT!" >nul 2>&1
exit /b 0

rem --- endings -------------------------------------------------------------

:not_admin
echo uninstall.cmd needs administrator rights: right-click it and choose "Run as administrator",
echo or run it from a command prompt started that way.
set "RC=5"
exit /b 0

:package_installed
echo Tockwise is installed on this PC by its Windows Installer package: remove it in
echo Programs and Features ^(or with msiexec /x^). uninstall.cmd leaves it alone.
set "RC=7"
exit /b 0

:foreign_service
echo The service !SERVICE! runs "!VALUE!",
echo not the SvcTockwise.exe of this folder: it was installed from another folder. Run
echo uninstall.cmd there, or uninstall.cmd /installed. Nothing was removed.
set "RC=9"
exit /b 0

:unknown_option
echo uninstall.cmd does not know the option "!UNKNOWN_OPTION!": it takes /quiet and /installed.
set "RC=15"
exit /b 0

:delete_failed
echo Could not remove the service !SERVICE!.
call :sc_failed
set "RC=6"
exit /b 0

:restore_failed
echo Windows Time could not be put back as it was before install.cmd /serve ^(timeserver.cmd
echo ended with exit code !RESTORE_RC!^); its old values stay kept: run uninstall.cmd again.
set "RC=21"
exit /b 0

:registry_failed
if exist "!OUT!" type "!OUT!"
echo Could not remove !KEY! or the event source. Run uninstall.cmd as administrator.
set "RC=4"
exit /b 0
