@echo off
rem Installs Tockwise as the Windows service "SvcTockwise", run from the
rem folder it was unpacked into. Run it as administrator. Running it again is
rem safe: it stops the service, sets it up afresh for this folder and starts it.
rem
rem   install.cmd [/quiet]
rem
rem Started by double-click or "Run as administrator" it waits for a key at the
rem end, so that its messages can be read; never with /quiet, and never when
rem its input is not a console (a deployment tool).
rem
rem The folder is used only through delayed expansion (!FOLDER!), expanded
rem after cmd has parsed the line, so that & ^ | < > ( ) in its name stay part
rem of the name. A folder name with ! cannot be used that way and is refused.
rem Every reg command names the 64-bit registry (/reg:64): from a 32-bit
rem prompt the value would otherwise land under WOW6432Node, where the 64-bit
rem service never looks.
setlocal DisableDelayedExpansion
set "FOLDER=%~dp0"
set "QUIET="
if /i "%~1"=="/quiet" set "QUIET=1"
set "NOBANG=%FOLDER:!=%"
setlocal EnableDelayedExpansion
set "SERVICE=SvcTockwise"
set "KEY=HKLM\SOFTWARE\Marlwick\Tockwise"
set "OUT=!TEMP!\tockwise-install-!RANDOM!.txt"
set "RC=0"
call :decide_pause
if not "!NOBANG!"=="!FOLDER!" goto :bang_in_folder
cd /d "!FOLDER!"

if not exist "!FOLDER!SvcTockwise.exe" goto :missing
if not exist "!FOLDER!Tockwise.exe" goto :missing
call :settings

rem Both programs find their folder through InstallPath, which ends in a
rem backslash. The backslash is doubled before the closing quotation mark,
rem which it would otherwise escape.
reg add "!KEY!" /v InstallPath /t REG_SZ /d "!FOLDER!\" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
echo InstallPath set to "!FOLDER!"

sc query !SERVICE! >nul 2>&1
if errorlevel 1 goto :create
call :stop_service
sc config !SERVICE! type= own start= auto obj= LocalSystem DisplayName= "Tockwise" binPath= "\"!FOLDER!SvcTockwise.exe\"" >"!OUT!" 2>&1
set "SC_RC=!errorlevel!"
if "!SC_RC!"=="0" goto :configured
if "!SC_RC!"=="5" goto :config_failed
if "!SC_RC!"=="1072" goto :config_failed
rem Where "sc config" is missing, the service is made afresh.
sc delete !SERVICE! >nul 2>&1

:create
rem Own process, automatic start, LocalSystem (which may set the system
rem clock); the program path in quotation marks, as the folder may hold blanks.
sc create !SERVICE! type= own start= auto obj= LocalSystem DisplayName= "Tockwise" binPath= "\"!FOLDER!SvcTockwise.exe\"" >"!OUT!" 2>&1
set "SC_RC=!errorlevel!"
if not "!SC_RC!"=="0" goto :create_failed

:configured
sc description !SERVICE! "Keeps this PC's clock on UTC from a GPS receiver." >nul 2>&1
rem When Tockwise ends by itself the service stops with an error code: restart
rem the service (and so Tockwise) after a minute, twice, and again after a day
rem without failures. "sc failureflag" makes a stop with an error code count
rem as a failure; where it is missing only a crash of the service counts.
sc failure !SERVICE! reset= 86400 actions= restart/60000/restart/60000//0 >nul 2>&1
sc failureflag !SERVICE! 1 >nul 2>&1
echo Service !SERVICE! installed: automatic start, LocalSystem account.

sc start !SERVICE! >"!OUT!" 2>&1
set "SC_RC=!errorlevel!"
if not "!SC_RC!"=="0" goto :start_failed
rem The service looks for Tockwise's window 5 s after its start and then every
rem second: a Tockwise that could not start or ended at once shows only then.
echo Starting !SERVICE! ...
call :sleep 7
call :query_service
if "!STATE!"=="2" (
  call :sleep 5
  call :query_service
)
if not "!STATE!"=="4" goto :not_running
echo Service !SERVICE! is running ^(sc query: RUNNING^). Tockwise writes its log to Tockwise.log in this folder.
goto :finish

rem --- subroutines ---------------------------------------------------------

rem Makes Tockwise.ini from the sample when there is none; an existing one is
rem never touched, so an upgrade keeps the settings.
:settings
if exist "!FOLDER!Tockwise.ini" (
  echo Tockwise.ini kept as it is.
  exit /b 0
)
if not exist "!FOLDER!Tockwise.ini.sample" (
  echo There is no Tockwise.ini: Tockwise uses COM1 at 4800 bits per second.
  exit /b 0
)
copy /y "!FOLDER!Tockwise.ini.sample" "!FOLDER!Tockwise.ini" >nul
if errorlevel 1 (
  echo Could not make Tockwise.ini from Tockwise.ini.sample.
  exit /b 0
)
echo Tockwise.ini made from Tockwise.ini.sample: set the receiver's COM port in it.
exit /b 0

rem Stops a running service. The service reports STOPPED once Tockwise has
rem ended; Tockwise is then made sure of through the flag file as well.
:stop_service
call :query_service
if "!STATE!"=="1" exit /b 0
echo Stopping !SERVICE! ...
rem A service that cannot take the stop (its process crashed) is not waited
rem for; the flag file below still ends a Tockwise it left running.
sc stop !SERVICE! >nul 2>&1
if errorlevel 1 goto :stop_service_done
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

rem Makes sure no Tockwise.exe runs from this folder, whatever the service's
rem state: Tockwise ends at the end of its pass (within about 3 s) once
rem Shutdown.flg exists. Where tasklist lists programs, the wait ends as soon
rem as no Tockwise.exe is left (at most 10 s); elsewhere it lasts 5 s.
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

rem STATE and EXIT_CODE as sc query shows them (STATE 1 stopped, 2 start
rem pending, 3 stop pending, 4 running; none when there is no service).
:query_service
set "STATE="
set "EXIT_CODE="
for /f "tokens=1,3" %%a in ('sc query SvcTockwise 2^>nul') do (
  if /i "%%a"=="STATE" set "STATE=%%b"
  if /i "%%a"=="WIN32_EXIT_CODE" set "EXIT_CODE=%%b"
)
exit /b 0

rem sleep SECONDS (ping waits a second between its echoes; timeout needs a console)
:sleep
set /a PINGS=%~1+1
ping -n !PINGS! 127.0.0.1 >nul 2>&1
exit /b 0

rem Prints what sc said and its exit code, with advice for the codes that have one.
:sc_failed
if exist "!OUT!" type "!OUT!"
echo sc ended with exit code !SC_RC!.
if "!SC_RC!"=="5" echo Access is denied: run install.cmd as administrator ^(right-click it, "Run as administrator"^).
if "!SC_RC!"=="1072" (
  echo The service is marked for deletion: Windows removes it only once no program has it open.
  echo Close the Services window, Task Manager and Event Viewer, then run install.cmd again ^(or restart Windows first^).
)
exit /b 0

rem Decides PAUSE_AT_END: set when the script was started on its own (its name
rem is in cmd's command line, as with a double-click) and its input is a
rem console (timeout refuses to run otherwise), unless /quiet was given.
:decide_pause
set "PAUSE_AT_END="
if defined QUIET exit /b 0
set "CMDLINE=!cmdcmdline!"
if not defined CMDLINE exit /b 0
if /i "!CMDLINE:%~nx0=!"=="!CMDLINE!" exit /b 0
timeout /t 0 >nul 2>&1 || exit /b 0
set "PAUSE_AT_END=1"
exit /b 0

rem --- endings -------------------------------------------------------------

:bang_in_folder
echo The install folder's name holds an exclamation mark, which install.cmd cannot pass on safely.
echo Move the files to a folder without one, such as C:\Program Files\Tockwise\.
set "RC=1"
goto :finish

:missing
echo Tockwise.exe and SvcTockwise.exe must be in the same folder as install.cmd.
set "RC=1"
goto :finish

:registry_failed
if exist "!OUT!" type "!OUT!"
echo Could not write !KEY!.
echo Run install.cmd as administrator ^(right-click it, "Run as administrator"^).
set "RC=1"
goto :finish

:config_failed
echo Could not set up the service !SERVICE! for this folder.
call :sc_failed
set "RC=1"
goto :finish

:create_failed
echo Could not create the service !SERVICE!.
call :sc_failed
set "RC=1"
goto :finish

:start_failed
echo The service !SERVICE! is installed but did not start.
call :sc_failed
set "RC=1"
goto :finish

:not_running
echo The service !SERVICE! started but is not running now ^(sc query: STATE !STATE!, exit code !EXIT_CODE!^).
echo Tockwise.exe could not start or ended at once: see "If the service stops" in README.txt.
set "RC=1"
goto :finish

:finish
if exist "!OUT!" del "!OUT!" >nul 2>&1
if defined PAUSE_AT_END pause
exit /b !RC!
