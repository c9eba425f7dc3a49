@echo off
rem Sets the Windows Time service up as this site's time server for the clock
rem Tockwise keeps, or puts it back as it was. install.cmd /serve, uninstall.cmd
rem and the package's property SERVE=1 run it; it needs administrator rights.
rem
rem   timeserver.cmd /serve     Windows Time serves this PC's clock over NTP
rem   timeserver.cmd /restore   Windows Time as it was before the first /serve
rem
rem /serve turns Windows Time's NTP server on and its NTP client off, with Type
rem NoSync, so that it never sets the clock itself (Tockwise does); announces
rem it as a reliable time source (AnnounceFlags 5) with no dispersion of its own
rem (LocalClockDispersion 0: NTP clients refuse a server that claims seconds of
rem it); makes it start with Windows, its start triggers removed (on a PC in no
rem domain they stop it right after Windows starts); starts it again so that it
rem reads all this; and adds the inbound firewall rule named below for UDP port
rem 123. The values it finds the first time are kept under
rem HKLM\SOFTWARE\Marlwick\Tockwise\TimeServer ("Saved" last, so that a second
rem /serve keeps them and a cut one is made afresh); /restore puts each back (a
rem value that was not there is deleted), sets the service's start and running
rem state back, takes the rule away and deletes the copy.
rem
rem Exit codes (DEPLOY.txt lists them too):
rem   0 done (also /restore with nothing to put back)
rem   1 no /serve or /restore given
rem   2 Windows Time is not installed on this PC
rem   3 the registry could not be written
rem   4 the firewall rule could not be added
rem   5 Windows Time could not be started or stopped
setlocal EnableDelayedExpansion
set "W32=HKLM\SYSTEM\CurrentControlSet\Services\W32Time"
set "SAVED=HKLM\SOFTWARE\Marlwick\Tockwise\TimeServer"
set "POLICY=HKLM\SOFTWARE\Policies\Microsoft\W32Time"
set "RULE=Tockwise NTP server (UDP 123)"
rem What /serve sets: key below W32Time (- the key itself), value, type, data,
rem and the name its old value is kept under. The loops take the list as
rem %VALUES% (Wine's cmd does not expand !VALUES! in a for's list).
set VALUES="\TimeProviders\NtpServer Enabled REG_DWORD 1 NtpServerEnabled"
set VALUES=!VALUES! "\TimeProviders\NtpClient Enabled REG_DWORD 0 NtpClientEnabled"
set VALUES=!VALUES! "\Parameters Type REG_SZ NoSync Type"
set VALUES=!VALUES! "\Config AnnounceFlags REG_DWORD 5 AnnounceFlags"
set VALUES=!VALUES! "\Config LocalClockDispersion REG_DWORD 0 LocalClockDispersion"
set VALUES=!VALUES! "- Start REG_DWORD 2 Start"
if /i "%~1"=="/serve" goto :serve
if /i "%~1"=="/restore" goto :restore
echo Usage: timeserver.cmd /serve ^| /restore
exit /b 1

:serve
reg query "!W32!" /reg:64 >nul 2>&1
if errorlevel 1 goto :not_installed
call :save_once
if errorlevel 1 goto :registry_failed
set "FAILED="
for %%v in (%VALUES%) do call :set_value %%~v
if defined FAILED goto :registry_failed
sc config w32time start= auto >nul 2>&1
call :drop_triggers
if errorlevel 1 goto :registry_failed
netsh advfirewall firewall delete rule name="!RULE!" >nul 2>&1
netsh advfirewall firewall add rule name="!RULE!" dir=in action=allow protocol=UDP localport=123 >nul 2>&1
if errorlevel 1 goto :firewall_failed
call :restart
if errorlevel 1 goto :start_failed
echo Windows Time serves this PC's clock to the network ^(NTP, UDP port 123^): its NTP
echo client is off ^(Type NoSync^), so it never sets the clock; it starts with Windows
echo and is announced as a reliable time source. Firewall rule "!RULE!" added.
echo Check it from another PC: TockwiseCheck.exe --ntp !COMPUTERNAME!
call :policy_note
exit /b 0

:restore
call :read_value "!SAVED!" Saved
if not "!VDATA!"=="0x1" (
  echo Windows Time was not set up by install.cmd /serve: left as it is.
  exit /b 0
)
set "FAILED="
for %%v in (%VALUES%) do call :put_back %%~v
if defined FAILED goto :registry_failed
call :put_back_triggers
if errorlevel 1 goto :registry_failed
call :put_back_start
rem A rule already gone (taken away by hand) is no fault.
netsh advfirewall firewall delete rule name="!RULE!" >nul 2>&1
call :read_value "!SAVED!" Running
if "!VDATA!"=="0x1" (
  call :restart
) else (
  call :stop
)
if errorlevel 1 goto :start_failed
reg delete "!SAVED!" /f /reg:64 >nul 2>&1
echo Windows Time is set up again as it was before install.cmd /serve; firewall rule
echo "!RULE!" removed.
exit /b 0

rem --- subroutines ---------------------------------------------------------

rem read_value KEY NAME: VTYPE and VDATA as reg query prints them (a DWORD as
rem 0x5); both empty when the value is not there.
:read_value
set "VTYPE="
set "VDATA="
for /f "tokens=1,2,*" %%a in ('reg query "%~1" /v %~2 /reg:64 2^>nul') do (
  if /i "%%a"=="%~2" (
    set "VTYPE=%%b"
    set "VDATA=%%c"
  )
)
exit /b 0

rem key_of SUBKEY: KEY is W32Time's key or the one below it ("-": itself).
:key_of
set "KEY=!W32!%~1"
if "%~1"=="-" set "KEY=!W32!"
exit /b 0

rem Keeps the values found, the service's running state and its start triggers,
rem unless an earlier /serve kept them; errorlevel 1 when they could not be kept.
:save_once
call :read_value "!SAVED!" Saved
if "!VDATA!"=="0x1" exit /b 0
reg delete "!SAVED!" /f /reg:64 >nul 2>&1
set "FAILED="
for %%v in (%VALUES%) do call :keep_value %%~v
if defined FAILED exit /b 1
set "RUNNING=0"
sc query w32time | find "RUNNING" >nul 2>&1
if not errorlevel 1 set "RUNNING=1"
reg add "!SAVED!" /v Running /t REG_DWORD /d !RUNNING! /f /reg:64 >nul 2>&1
if errorlevel 1 exit /b 1
reg query "!W32!\TriggerInfo" /reg:64 >nul 2>&1
if not errorlevel 1 (
  reg copy "!W32!\TriggerInfo" "!SAVED!\TriggerInfo" /s /f /reg:64 >nul 2>&1
  if errorlevel 1 exit /b 1
)
reg add "!SAVED!" /v Saved /t REG_DWORD /d 1 /f /reg:64 >nul 2>&1
exit /b !errorlevel!

rem keep_value SUBKEY NAME TYPE DATA KEPT: the value as found, kept as KEPT.
:keep_value
call :key_of %1
call :read_value "!KEY!" %2
if not defined VTYPE exit /b 0
reg add "!SAVED!" /v %5 /t !VTYPE! /d "!VDATA!" /f /reg:64 >nul 2>&1
if errorlevel 1 set "FAILED=1"
exit /b 0

rem set_value SUBKEY NAME TYPE DATA KEPT: what /serve sets.
:set_value
call :key_of %1
reg add "!KEY!" /v %2 /t %3 /d %4 /f /reg:64 >nul 2>&1
if errorlevel 1 set "FAILED=1"
exit /b 0

rem put_back SUBKEY NAME TYPE DATA KEPT: the kept value, or none.
:put_back
call :key_of %1
call :read_value "!SAVED!" %5
if defined VTYPE (
  reg add "!KEY!" /v %2 /t !VTYPE! /d "!VDATA!" /f /reg:64 >nul 2>&1
  if errorlevel 1 set "FAILED=1"
  exit /b 0
)
reg query "!KEY!" /v %2 /reg:64 >nul 2>&1
if errorlevel 1 exit /b 0
reg delete "!KEY!" /v %2 /f /reg:64 >nul 2>&1
if errorlevel 1 set "FAILED=1"
exit /b 0

rem The service's start triggers go through the service manager where sc can
rem (Windows 7 and later); where it cannot, their registry key goes.
:drop_triggers
sc triggerinfo w32time delete >nul 2>&1
reg query "!W32!\TriggerInfo" /reg:64 >nul 2>&1
if errorlevel 1 exit /b 0
reg delete "!W32!\TriggerInfo" /f /reg:64 >nul 2>&1
exit /b !errorlevel!

rem The kept triggers go back into the registry, where the service manager
rem reads them when Windows starts.
:put_back_triggers
reg query "!SAVED!\TriggerInfo" /reg:64 >nul 2>&1
if errorlevel 1 exit /b 0
reg copy "!SAVED!\TriggerInfo" "!W32!\TriggerInfo" /s /f /reg:64 >nul 2>&1
exit /b !errorlevel!

rem The start type now as well as at the next start of Windows: the value is
rem back already; sc tells the service manager (2 automatic, 3 manual, 4 disabled).
:put_back_start
call :read_value "!SAVED!" Start
set "START_TYPE="
if "!VDATA!"=="0x2" set "START_TYPE=auto"
if "!VDATA!"=="0x3" set "START_TYPE=demand"
if "!VDATA!"=="0x4" set "START_TYPE=disabled"
if defined START_TYPE sc config w32time start= !START_TYPE! >nul 2>&1
exit /b 0

rem Stops Windows Time when it runs and starts it, so that it reads its
rem settings afresh; errorlevel 1 when it does not run within 20 s.
:restart
call :stop
if errorlevel 1 exit /b 1
sc start w32time >nul 2>&1
call :wait_for RUNNING
exit /b !errorlevel!

:stop
sc query w32time | find "STOPPED" >nul 2>&1
if not errorlevel 1 exit /b 0
sc stop w32time >nul 2>&1
call :wait_for STOPPED
exit /b !errorlevel!

rem wait_for STATE: errorlevel 0 once sc query shows the state (its code word,
rem which no language of Windows translates), 1 after 20 s.
:wait_for
set /a WAITED=0
:wait_for_again
sc query w32time | find "%~1" >nul 2>&1
if not errorlevel 1 exit /b 0
if !WAITED! geq 20 exit /b 1
ping -n 2 127.0.0.1 >nul 2>&1
set /a WAITED+=1
goto :wait_for_again

rem Group Policy's values for Windows Time win over the service's own.
:policy_note
reg query "!POLICY!" /reg:64 >nul 2>&1
if errorlevel 1 exit /b 0
echo Group Policy sets Windows Time on this PC ^(!POLICY!^): where it sets the NTP
echo client, the NTP server or Type, its values win over these. Check with
echo w32tm /query /configuration that NtpClient is off and NtpServer on.
exit /b 0

rem --- endings -------------------------------------------------------------

:not_installed
echo The Windows Time service ^(W32Time^) is not installed on this PC: it cannot serve time.
exit /b 2

:registry_failed
echo Could not change Windows Time's settings in the registry ^(!W32!^) or keep the
echo old ones ^(!SAVED!^). Run it as administrator.
exit /b 3

:firewall_failed
echo Could not add the firewall rule "!RULE!" ^(netsh advfirewall^): let UDP port 123
echo in by hand, or check that the Windows Firewall service runs.
exit /b 4

:start_failed
echo Windows Time ^(W32Time^) did not start or stop within 20 s ^(sc query w32time^):
echo see the System log in Event Viewer, source Time-Service.
exit /b 5
