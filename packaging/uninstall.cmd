@echo off
rem Removes the Windows service "SvcTockwise" and the registry key that names
rem the install folder. Run it as administrator. The log and Tockwise.ini stay.
setlocal
set "SERVICE=SvcTockwise"
set "KEY=HKLM\SOFTWARE\Marlwick\Tockwise"

sc query %SERVICE% >nul 2>&1
if errorlevel 1 goto :no_service
sc stop %SERVICE% >nul 2>&1
if errorlevel 1 goto :delete
rem The service creates the flag file at once; Tockwise ends when its next
rem pass finds it, within about 3 s.
echo Stopping %SERVICE% ...
timeout /t 5 /nobreak >nul 2>&1 || ping -n 6 127.0.0.1 >nul 2>&1

:delete
sc delete %SERVICE% >nul
if errorlevel 1 goto :delete_failed
echo Service %SERVICE% removed.
goto :registry

:no_service
echo Service %SERVICE% is not installed.

:registry
reg query "%KEY%" >nul 2>&1
if errorlevel 1 goto :done
reg delete "%KEY%" /f >nul 2>&1
if errorlevel 1 goto :registry_failed
echo Registry key %KEY% removed.

:done
echo Tockwise.log and Tockwise.ini stay in the install folder; delete the folder to remove them.
exit /b 0

:delete_failed
echo Could not remove the service %SERVICE%. Run uninstall.cmd as administrator.
exit /b 1

:registry_failed
echo Could not remove %KEY%. Run uninstall.cmd as administrator.
exit /b 1
