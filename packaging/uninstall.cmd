@echo off
rem Removes the Windows service "SvcTockwise" and the registry key that names
rem the install folder, and makes sure no Tockwise.exe of this folder is left
rem running, whatever state the service is in. Run it as administrator.
rem Tockwise.log and Tockwise.ini stay.
rem
rem   uninstall.cmd [/quiet]
rem
rem Started by double-click or "Run as administrator" it waits for a key at the
rem end; never with /quiet, and never when its input is not a console.
rem The folder is used only as !FOLDER! and every reg command names the 64-bit
rem registry (/reg:64), as in install.cmd.
setlocal DisableDelayedExpansion
set "FOLDER=%~dp0"
set "QUIET="
if /i "%~1"=="/quiet" set "QUIET=1"
setlocal EnableDelayedExpansion
set "SERVICE=SvcTockwise"
set "VENDOR_KEY=HKLM\SOFTWARE\Marlwick"
set "KEY=!VENDOR_KEY!\Tockwise"
set "OUT=!TEMP!\tockwise-uninstall-!RANDOM!.txt"
set "RC=0"
call :decide_pause

call :query_service
if not defined STATE goto :no_service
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
reg query "!KEY!" /reg:64 >nul 2>&1
if errorlevel 1 goto :vendor_key
reg delete "!KEY!" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
echo Registry key !KEY! removed.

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
goto :finish

rem --- subroutines ---------------------------------------------------------

rem Stops the service when it runs. It reports STOPPED once Tockwise has ended;
rem a Tockwise the service no longer controls is ended through the flag file.
:stop_service
if "!STATE!"=="1" goto :stop_service_done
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

rem STATE and EXIT_CODE as sc query shows them (STATE 1 stopped, 4 running;
rem none when there is no service).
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

rem Decides PAUSE_AT_END, as in install.cmd.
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

:delete_failed
echo Could not remove the service !SERVICE!.
if exist "!OUT!" type "!OUT!"
echo sc ended with exit code !SC_RC!.
if "!SC_RC!"=="5" echo Access is denied: run uninstall.cmd as administrator ^(right-click it, "Run as administrator"^).
if "!SC_RC!"=="1072" echo The service is already marked for deletion: Windows removes it once no program has it open ^(close the Services window^).
set "RC=1"
goto :finish

:registry_failed
if exist "!OUT!" type "!OUT!"
echo Could not remove !KEY!. Run uninstall.cmd as administrator.
set "RC=1"
goto :finish

:finish
if exist "!OUT!" del "!OUT!" >nul 2>&1
if defined PAUSE_AT_END pause
exit /b !RC!
