@echo off
rem Installs Tockwise as the Windows service "SvcTockwise", run from the
rem folder it was unpacked into. Run it as administrator. Running it again is
rem safe: it stops the service, sets it up afresh for this folder and starts it.
rem The lines that name the folder stay outside parenthesised blocks, so that a
rem folder such as "C:\Program Files (x86)\Tockwise" cannot end a block early.
setlocal
set "SERVICE=SvcTockwise"
set "KEY=HKLM\SOFTWARE\Marlwick\Tockwise"
set "FOLDER=%~dp0"
cd /d "%FOLDER%"

if not exist "%FOLDER%SvcTockwise.exe" goto :missing
if not exist "%FOLDER%Tockwise.exe" goto :missing

rem Both programs find their folder through InstallPath, which ends in a
rem backslash. The backslash is doubled before the closing quotation mark,
rem which it would otherwise escape.
reg add "%KEY%" /v InstallPath /t REG_SZ /d "%FOLDER%\" /f >nul 2>&1
if errorlevel 1 goto :not_admin
echo InstallPath set to "%FOLDER%"

sc query %SERVICE% >nul 2>&1
if errorlevel 1 goto :create
call :stop_service
sc config %SERVICE% type= own start= auto obj= LocalSystem binPath= "\"%FOLDER%SvcTockwise.exe\"" >nul 2>&1
if not errorlevel 1 goto :configured
rem Where "sc config" is missing, the service is made afresh.
sc delete %SERVICE% >nul 2>&1

:create
rem Own process, automatic start, LocalSystem (which may set the system
rem clock); the program path in quotation marks, as the folder may hold blanks.
sc create %SERVICE% type= own start= auto obj= LocalSystem DisplayName= "Tockwise" binPath= "\"%FOLDER%SvcTockwise.exe\"" >nul
if errorlevel 1 goto :create_failed

:configured
sc description %SERVICE% "Keeps this PC's clock on UTC from a GPS receiver." >nul 2>&1
rem When Tockwise ends by itself the service stops with an error code: restart
rem the service (and so Tockwise) after a minute, twice, and again after a day
rem without failures. "sc failureflag" makes a stop with an error code count
rem as a failure; where it is missing only a crash of the service counts.
sc failure %SERVICE% reset= 86400 actions= restart/60000/restart/60000//0 >nul 2>&1
sc failureflag %SERVICE% 1 >nul 2>&1
echo Service %SERVICE% installed: automatic start, LocalSystem account.

sc start %SERVICE% >nul
if errorlevel 1 goto :start_failed
echo Service %SERVICE% started. Tockwise writes its log to Tockwise.log in this folder.
exit /b 0

rem Stops a running service and gives Tockwise time to notice the flag file
rem (one pass of its loop takes up to about 3 s); starting the service again at
rem once would delete the file before Tockwise had seen it.
:stop_service
sc stop %SERVICE% >nul 2>&1
if errorlevel 1 exit /b 0
echo Stopping %SERVICE% ...
timeout /t 5 /nobreak >nul 2>&1 || ping -n 6 127.0.0.1 >nul 2>&1
exit /b 0

:missing
echo Tockwise.exe and SvcTockwise.exe must be in the same folder as install.cmd.
exit /b 1

:not_admin
echo Could not write %KEY%.
echo Run install.cmd as administrator (right-click it, "Run as administrator").
exit /b 1

:create_failed
echo Could not create the service %SERVICE%. Run install.cmd as administrator.
exit /b 1

:start_failed
echo The service %SERVICE% is installed but did not start; see README.txt.
exit /b 1
