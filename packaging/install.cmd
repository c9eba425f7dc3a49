@echo off
rem Installs Tockwise as the Windows service "SvcTockwise", run from the
rem folder it was unpacked into. Run it as administrator. Running it again is
rem safe: it stops the service, sets it up afresh for this folder and starts it.
rem
rem   install.cmd [/quiet] [/copy] [/serve]
rem
rem /copy: run from anywhere (a deployment tool's cache, a share), it stops the
rem service, copies the release's files into the install folder and installs
rem there: the folder of the Tockwise installed from the zip, or else
rem C:\Program Files\Tockwise\. An upgrade in one command.
rem
rem Exit codes (DEPLOY.txt lists them too):
rem   0 installed and running
rem   1 installed, but the service did not start or stopped at once
rem   2 Tockwise.exe or SvcTockwise.exe missing, or a "!" in the folder's name
rem   3 the folder is on a network path or a drive that is not a local disk,
rem     or cd /d into it failed
rem   4 the registry could not be written
rem   5 not run as administrator
rem   6 the service could not be created or set up
rem   7 Tockwise is installed by its Windows Installer package
rem   8 running, but its description could not be set
rem  10 the folder is a temporary or deployment-cache folder (under %SystemRoot%,
rem     %TEMP% or %TMP%, or an Intune or SCCM cache), which is deleted later
rem  11 the folder's permissions could not be set (icacls)
rem  12 ended before it could start its work (with /quiet: its messages could
rem     not be written to %TEMP%)
rem  13 the folder's name has a letter outside the system's ANSI code page
rem  14 /copy: the files could not be copied into the install folder
rem  15 an option it does not know
rem  20 installed and running, but with /serve Windows Time could not be set up
rem     as this site's time server (timeserver.cmd says why)
rem
rem With /serve, once the service runs, timeserver.cmd /serve makes Windows
rem Time serve the clock Tockwise keeps to the network (see timeserver.cmd);
rem uninstall.cmd puts Windows Time back as it was.
rem
rem With /quiet it never waits for a key, and its messages go to the console
rem and are added to install.log in the folder. Without /quiet it waits for a
rem key at the end only when a person double-clicked it (see :decide_pause).
rem
rem The folder is used only through delayed expansion (!FOLDER!), expanded
rem after cmd has parsed the line, so that & ^ | < > ( ) in its name stay part
rem of the name. A folder name with ! cannot be used that way and is refused.
rem Every reg command names the 64-bit registry (/reg:64): from a 32-bit
rem prompt the value would otherwise land under WOW6432Node, where the 64-bit
rem service never looks.
setlocal DisableDelayedExpansion
set "FOLDER=%~dp0"
set "SCRIPT=%~nx0"
rem cmd's command line without its quotation marks (removed before the line
rem is parsed, so that & and the like in it stay inside the quotes of set).
set "BARE_CMDLINE=%cmdcmdline:"=%"
set "DRIVE=%~d0"
set "HEAD=%FOLDER:~0,2%"
set "QUIET="
set "COPY="
set "SERVE="
set "UNKNOWN_OPTION="
:options
if "%~1"=="" goto :options_done
if /i "%~1"=="/quiet" set "QUIET=1"
if /i "%~1"=="/copy" set "COPY=1"
if /i "%~1"=="/serve" set "SERVE=1"
if /i not "%~1"=="/quiet" if /i not "%~1"=="/copy" if /i not "%~1"=="/serve" set "UNKNOWN_OPTION=%~1"
shift
goto :options
:options_done
set "NOBANG=%FOLDER:!=%"
setlocal EnableDelayedExpansion
set "VERSION=@PROJECT_VERSION@"
rem The folder the release's files come from; with /copy the install folder
rem (FOLDER) is another one.
set "SOURCE=!FOLDER!"
set "SERVICE=SvcTockwise"
set "KEY=HKLM\SOFTWARE\Marlwick\Tockwise"
set "EVENT_KEY=HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Tockwise"
set "SERVICE_KEY=HKLM\SYSTEM\CurrentControlSet\Services\!SERVICE!"
rem The package's UpgradeCode {5E0C6F7A-3B52-4C8E-9D1B-7A4F2E6C8B31} as Windows
rem Installer files it (packed): present while the package is installed.
set "PACKAGE_KEY=HKLM\SOFTWARE\Classes\Installer\UpgradeCodes\A7F6C0E525B3E8C4D9B1A7F4E2C6B813"
set "STAMP=!RANDOM!"
set "OUT=!TEMP!\tockwise-install-!STAMP!.txt"
set "RUN_OUT=!TEMP!\tockwise-install-!STAMP!-run.txt"
rem A failure code until the work is done: should the redirection of /quiet
rem fail, :main never runs and the exit code must not say success.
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
if not "!NOBANG!"=="!FOLDER!" goto :bang_in_folder
if defined COPY call :copy_target
call :check_local_folder
if defined NOT_LOCAL goto :not_local
rem cd sets the error level only when it fails (the call above left it 0).
rem With /copy the install folder may not be there yet: cd comes after the copy.
if not defined COPY (
  cd /d "!FOLDER!"
  if errorlevel 1 goto :cd_failed
)
call :check_lasting_folder
if defined PASSING goto :passing_folder
call :check_code_page
if defined OUTSIDE_CODE_PAGE goto :outside_code_page

if not exist "!SOURCE!SvcTockwise.exe" goto :missing
if not exist "!SOURCE!Tockwise.exe" goto :missing
reg query "!PACKAGE_KEY!" /reg:64 >nul 2>&1
if not errorlevel 1 goto :package_installed
rem From here on the install changes things: Version, which says that this
rem version was installed and seen running, goes until it is so again.
reg delete "!KEY!" /v Version /f /reg:64 >nul 2>&1
if defined COPY (
  call :copy_release
  if defined NOT_SECURED goto :not_secured
  if defined NOT_COPIED goto :not_copied
  cd /d "!FOLDER!"
  if errorlevel 1 goto :cd_failed
)
call :secure_folder
if defined NOT_SECURED goto :not_secured
call :settings

rem Both programs find their folder through InstallPath, which ends in a
rem backslash. The backslash is doubled before the closing quotation mark,
rem which it would otherwise escape.
reg add "!KEY!" /v InstallPath /t REG_SZ /d "!FOLDER!\" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
echo InstallPath set to "!FOLDER!"

rem The event source: Event Viewer takes the words of Tockwise's events from
rem the message table in SvcTockwise.exe.
reg add "!EVENT_KEY!" /v EventMessageFile /t REG_EXPAND_SZ /d "!FOLDER!SvcTockwise.exe" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
reg add "!EVENT_KEY!" /v TypesSupported /t REG_DWORD /d 7 /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
echo Event source Tockwise registered in the Application log.

call :query_service
if defined NO_SERVICE goto :create
if not defined STOPPED_FOR_COPY call :stop_service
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
set "SETTING_FAILED="
sc description !SERVICE! "Keeps this PC's clock on UTC from a GPS receiver." >"!OUT!" 2>&1
set "SC_RC=!errorlevel!"
call :sc_setting "sc description" "its description"
rem The restart after a failure is set by the service itself at its start,
rem only where none is set: an administrator's recovery settings stay.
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
echo Service !SERVICE! is running ^(sc query: RUNNING^). Tockwise writes its log to Tockwise.log in this folder, or in the folder LogPath names in Tockwise.ini.
rem The version installed, for deployment tools' detection rules: written
rem only once the service runs, so that a failed install or upgrade is tried
rem again.
reg add "!KEY!" /v Version /t REG_SZ /d "!VERSION!" /f /reg:64 >"!OUT!" 2>&1
if errorlevel 1 goto :registry_failed
if defined SERVE call :serve_time
if defined SERVE_FAILED goto :serve_failed
if defined SETTING_FAILED goto :setting_failed
set "RC=0"
exit /b 0

rem --- subroutines ---------------------------------------------------------

rem ADMIN=yes when this runs with administrator rights (elevated, or as
rem LocalSystem): fltmc lists the file system filters only then. A 32-bit
rem prompt (a 32-bit deployment agent) finds no fltmc in what it sees as
rem System32 and reaches the 64-bit one through Sysnative, which only 32-bit
rem programs see. Where fltmc is missing (not a command: 9009), "net session"
rem asks the same rights, but fails wherever the Server service is off.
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

rem NOT_LOCAL is set when the service's LocalSystem account could not read the
rem folder: a network path (\\server\share\...), or a drive letter that is no
rem local disk's. The mount manager records every local volume's letter under
rem MountedDevices; a mapped network drive or a subst drive belongs to one
rem logon session only and is not there.
:check_local_folder
set "NOT_LOCAL="
if "!HEAD!"=="\\" (
  set "NOT_LOCAL=a network path"
  exit /b 0
)
reg query "HKLM\SYSTEM\MountedDevices" /v "\DosDevices\!DRIVE!" /reg:64 >nul 2>&1
if errorlevel 1 set "NOT_LOCAL=drive !DRIVE!, which is not a local disk of this PC (a mapped network drive or a subst drive)"
exit /b 0

rem The 64-bit Program Files: a 32-bit deployment agent's cmd has the x86
rem folder in ProgramFiles, and the 64-bit one in ProgramW6432 only.
:program_files
set "PROGRAMS=!ProgramFiles!"
if defined ProgramW6432 set "PROGRAMS=!ProgramW6432!"
exit /b 0

rem PASSING names the folder when it is one that goes away after the install:
rem Windows' own folders (SCCM's cache C:\Windows\ccmcache, Intune's
rem C:\Windows\IMECache, the Temp of LocalSystem), the Temp of the account, a
rem ConfigMgr cache moved elsewhere (D:\ccmcache), or the content folder of
rem Intune's management extension. A deployment tool runs install.cmd from
rem such a folder; the service would then name a folder that is deleted. The
rem files are to be copied to a lasting folder first (/copy does it).
:check_lasting_folder
set "PASSING="
call :program_files
set "CANDIDATE=!SystemRoot!"
set "CANDIDATE_NAME=!SystemRoot! (SystemRoot)"
call :passing_candidate
set "CANDIDATE=!TEMP!"
set "CANDIDATE_NAME=!TEMP! (TEMP)"
call :passing_marked_candidate
set "CANDIDATE=!TMP!"
set "CANDIDATE_NAME=!TMP! (TMP)"
call :passing_marked_candidate
call set "WITHOUT_CACHE=%%FOLDER:\ccmcache\=%%"
if not defined PASSING if /i not "!WITHOUT_CACHE!"=="!FOLDER!" set "PASSING=a folder named ccmcache (a ConfigMgr cache)"
set "CANDIDATE_NAME=the content folder of the Intune Management Extension"
set "CANDIDATE=!PROGRAMS!\Microsoft Intune Management Extension"
call :passing_candidate
set "CANDIDATE="
if defined ProgramFiles(x86) set "CANDIDATE=!ProgramFiles(x86)!\Microsoft Intune Management Extension"
call :passing_candidate
exit /b 0

rem passing_candidate: PASSING=CANDIDATE_NAME when FOLDER is in CANDIDATE.
:passing_candidate
if defined PASSING exit /b 0
if not defined CANDIDATE exit /b 0
set "PREFIX=!CANDIDATE!\"
call :folder_starts_with
if "!STARTS!"=="yes" set "PASSING=!CANDIDATE_NAME!"
exit /b 0

rem passing_marked_candidate: as passing_candidate, however the two folders
rem are spelled. TEMP is often given in its short 8.3 form
rem (C:\Users\ADMINI~1\AppData\Local\Temp) while the script's folder comes in
rem its long form: a marker file put into CANDIDATE is looked for in each
rem folder on FOLDER's path, from the drive down. The path's parts are taken
rem apart by call set (Wine's cmd has no substitution in delayed expansion)
rem and walked by a for over their percent-expanded list (nor does its for
rem expand a list in delayed expansion); each part stays in quotation marks,
rem so & ( ) ^ in a name are no syntax.
:passing_marked_candidate
call :passing_candidate
if defined PASSING exit /b 0
if not defined CANDIDATE exit /b 0
set "MARK=tockwise-install-!STAMP!.mark"
copy /y nul "!CANDIDATE!\!MARK!" >nul 2>&1
if not exist "!CANDIDATE!\!MARK!" exit /b 0
call set PARTS="%%FOLDER:\=" "%%"
set "WALK="
for %%p in (%PARTS%) do (
  if not "%%~p"=="" (
    set "WALK=!WALK!%%~p\"
    if exist "!WALK!!MARK!" set "PASSING=!CANDIDATE_NAME!"
  )
)
del "!CANDIDATE!\!MARK!" >nul 2>&1
exit /b 0

rem The service reads InstallPath and starts Tockwise through Windows' ANSI
rem calls, in the system's ANSI code page: a letter of the folder's name
rem outside it would turn into "?" and name no folder. The name is written in
rem that code page and read back: a letter it lacks comes back changed. cmd
rem writes and reads files in the console's code page, set to the ANSI one
rem for the check (where chcp fails, as without a console, cmd uses the ANSI
rem code page itself).
:check_code_page
set "OUTSIDE_CODE_PAGE="
set "ACP="
for /f "tokens=3" %%c in ('reg query "HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage" /v ACP /reg:64 2^>nul') do set "ACP=%%c"
rem UTF-8 as the ANSI code page (Windows' option "Use Unicode UTF-8 for
rem worldwide language support") holds every letter; cmd cannot be trusted
rem to write and read the name back in it.
if "!ACP!"=="65001" exit /b 0
set "CONSOLE_CP="
for /f "tokens=2 delims=:" %%c in ('chcp 2^>nul') do set "CONSOLE_CP=%%c"
if defined CONSOLE_CP set "CONSOLE_CP=!CONSOLE_CP: =!"
if defined CONSOLE_CP set "CONSOLE_CP=!CONSOLE_CP:.=!"
if defined ACP chcp !ACP! >nul 2>&1
>"!OUT!" echo !FOLDER!
set "BACK="
set /p BACK=<"!OUT!"
if defined CONSOLE_CP chcp !CONSOLE_CP! >nul 2>&1
if not "!BACK!"=="!FOLDER!" set "OUTSIDE_CODE_PAGE=1"
exit /b 0

rem The service runs this folder's programs as LocalSystem: whoever can write
rem to the folder can put a program there that runs with full rights. Program
rem Files is writable by administrators only; a folder elsewhere (D:\Tockwise
rem inherits "Authenticated Users: Modify" from the root of D:) gets the same
rem rights as the package's folder: SYSTEM and Administrators full control,
rem Users read and execute, nothing inherited from above, no other entry. Its
rem owner could still rewrite the permissions (a standard user who unpacked
rem the zip there owns the folder and the files): the owner of all of it
rem becomes Administrators, and an OWNER RIGHTS entry (read and execute)
rem takes the rights an owner has by being the owner. The steps:
rem - /reset /T: every entry set on the folder or a file in it goes, all of it
rem   inherits (for a moment from the drive, as it did before);
rem - the folder's own entries, protected from what the drive grants;
rem - /setowner /T: Administrators own the folder and everything in it.
rem The accounts are named by their SIDs, which no language of Windows
rem translates; icacls is run from the folder after cd (a test puts a
rem stand-in there).
:secure_folder
set "NOT_SECURED="
if defined SECURED exit /b 0
call :program_files
set "PREFIX=!PROGRAMS!\"
call :folder_starts_with
if "!STARTS!"=="yes" exit /b 0
set "PREFIX=!ProgramFiles(x86)!\"
if defined ProgramFiles(x86) call :folder_starts_with
if "!STARTS!"=="yes" exit /b 0
icacls "!FOLDER!." /reset /T /C /Q >"!OUT!" 2>&1
call :icacls_done
if defined NOT_SECURED exit /b 0
icacls "!FOLDER!." /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX *S-1-3-4:(OI)(CI)RX >"!OUT!" 2>&1
call :icacls_done
if defined NOT_SECURED exit /b 0
icacls "!FOLDER!." /setowner *S-1-5-32-544 /T /C /Q >"!OUT!" 2>&1
call :icacls_done
if defined NOT_SECURED exit /b 0
set "SECURED=1"
echo This folder is not in "!PROGRAMS!": its permissions are now those of Program Files
echo ^(SYSTEM and Administrators full control, Users read and execute, owned by
echo Administrators^), as the service runs its programs as LocalSystem.
exit /b 0

rem icacls_done: after an icacls command, NOT_SECURED when it failed.
:icacls_done
set "ICACLS_RC=!errorlevel!"
if not "!ICACLS_RC!"=="0" set "NOT_SECURED=1"
exit /b 0

rem STARTS=yes when FOLDER begins with PREFIX, case ignored: call set takes
rem away FOLDER up to the first PREFIX in it (cmd's substitution ignores case;
rem Wine's cmd has none in delayed expansion), and PREFIX with the rest is
rem FOLDER again only when that PREFIX stood at its start. One substitution
rem instead of a call a character: Wine's cmd takes tens of milliseconds a
rem call.
:folder_starts_with
set "STARTS=no"
set "REST="
call set "REST=%%FOLDER:*!PREFIX!=%%"
if /i "!PREFIX!!REST!"=="!FOLDER!" set "STARTS=yes"
exit /b 0

rem /copy: FOLDER becomes the install folder, the folder of the service's
rem SvcTockwise.exe when Tockwise is installed (an upgrade keeps its folder
rem and its Tockwise.ini), else C:\Program Files\Tockwise\. SOURCE stays the
rem folder install.cmd runs from, which may be a share.
:copy_target
call :service_folder
call :program_files
set "FOLDER=!PROGRAMS!\Tockwise\"
if defined SERVICE_FOLDER set "FOLDER=!SERVICE_FOLDER!"
call set "HEAD=%%FOLDER:~0,2%%"
set "DRIVE=!HEAD!"
exit /b 0

rem SERVICE_FOLDER: the folder of the service's program, with its backslash,
rem when that is a SvcTockwise.exe (ImagePath, quotation marks off); empty
rem when there is no service or it runs another program.
:service_folder
set "SERVICE_FOLDER="
set "VALUE="
for /f "tokens=1,2,*" %%a in ('reg query "!SERVICE_KEY!" /v ImagePath /reg:64 2^>nul') do (
  if /i "%%a"=="ImagePath" set "VALUE=%%~c"
)
if not defined VALUE exit /b 0
call set "TAIL=%%VALUE:~-16%%"
if /i not "!TAIL!"=="\SvcTockwise.exe" exit /b 0
call set "SERVICE_FOLDER=%%VALUE:~0,-15%%"
exit /b 0

rem /copy: stops the service (nothing is copied over running programs), makes
rem and locks the install folder, then copies the release's files into it.
rem Tockwise.ini is copied only where the folder has none: an installed PC
rem keeps its settings. NOT_COPIED names a file that could not be copied.
:copy_release
set "NOT_COPIED="
if /i "!SOURCE!"=="!FOLDER!" exit /b 0
call :query_service
if not defined NO_SERVICE call :stop_service
set "STOPPED_FOR_COPY=1"
if not exist "!FOLDER!" mkdir "!FOLDER!" >"!OUT!" 2>&1
if not exist "!FOLDER!" (
  set "NOT_COPIED=the folder"
  exit /b 0
)
call :secure_folder
if defined NOT_SECURED exit /b 0
for %%f in (Tockwise.exe SvcTockwise.exe TockwiseCheck.exe install.cmd uninstall.cmd timeserver.cmd Tockwise.ini.sample README.txt DEPLOY.txt) do call :copy_file %%f
if not exist "!FOLDER!Tockwise.ini" call :copy_file Tockwise.ini
if defined NOT_COPIED exit /b 0
echo The release's files are copied from "!SOURCE!" into "!FOLDER!".
exit /b 0

rem copy_file NAME: copies NAME from SOURCE into FOLDER, when SOURCE has it.
:copy_file
if defined NOT_COPIED exit /b 0
if not exist "!SOURCE!%~1" exit /b 0
copy /y "!SOURCE!%~1" "!FOLDER!%~1" >"!OUT!" 2>&1
if errorlevel 1 set "NOT_COPIED=%~1"
exit /b 0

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

rem sc_setting COMMAND WHAT: after an sc command that sets up the service
rem (its exit code in SC_RC), shows its failure and notes it for exit code 8.
:sc_setting
if "!SC_RC!"=="0" exit /b 0
echo Could not set %~2 ^(%~1^).
call :sc_failed
set "SETTING_FAILED=1"
exit /b 0

rem Stops a running service. The service reports STOPPED once Tockwise has
rem ended; Tockwise is then made sure of through the flag file as well, also
rem when the service was stopped already (a Tockwise its crashed process left).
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

rem Decides PAUSE_AT_END: a pause keeps the window of a double-click open, and
rem must never happen when nobody is there to press a key. It is set only when
rem all of these hold:
rem - no /quiet;
rem - the script's name is in cmd's command line: a double-click or "Run as
rem   administrator" starts cmd /c "...\install.cmd" (from a prompt the line is
rem   the prompt's own);
rem - the session is a person's: SESSIONNAME (Console, or RDP-Tcp#N for a
rem   remote desktop) is set by the logon to a desktop only; a service, a
rem   deployment agent or a startup script runs in session 0 without it;
rem - the account is not LocalSystem (USERNAME is then the computer's name
rem   followed by $), which deployment tools use and no person logs on as;
rem - the input is a console (timeout refuses to run otherwise).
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

rem Adds this /quiet run's messages to install.log in the folder (a line with
rem the date and time first) and shows them.
:keep_log
if exist "!RUN_OUT!" type "!RUN_OUT!"
echo === install.cmd /quiet, !DATE! !TIME!, exit code !RC!>>"!FOLDER!install.log"
if exist "!RUN_OUT!" type "!RUN_OUT!">>"!FOLDER!install.log"
if exist "!RUN_OUT!" del "!RUN_OUT!" >nul 2>&1
exit /b 0

rem /serve: Windows Time as this site's time server, by timeserver.cmd in this
rem folder (the current one since cd /d; by its bare name, so that nothing of
rem the folder's name passes through call).
:serve_time
set "SERVE_FAILED="
if not exist "!FOLDER!timeserver.cmd" (
  echo timeserver.cmd is missing from this folder: Windows Time was not set up to serve time.
  set "SERVE_RC=2"
  set "SERVE_FAILED=1"
  exit /b 0
)
call timeserver.cmd /serve
set "SERVE_RC=!errorlevel!"
if not "!SERVE_RC!"=="0" set "SERVE_FAILED=1"
exit /b 0

rem --- endings -------------------------------------------------------------

:passing_folder
echo The install folder "!FOLDER!" is under !PASSING!:
echo a temporary folder or a deployment tool's cache, deleted after the install, and the
echo service would then name a folder that is gone. Run install.cmd /copy instead: it copies
echo the files into the folder Tockwise is installed in, or C:\Program Files\Tockwise\, and
echo installs there.
set "RC=10"
exit /b 0

:unknown_option
echo install.cmd does not know the option "!UNKNOWN_OPTION!": it takes /quiet, /copy and /serve.
set "RC=15"
exit /b 0

:not_copied
if exist "!OUT!" type "!OUT!"
echo Could not copy !NOT_COPIED! from "!SOURCE!" into the install folder "!FOLDER!".
set "RC=14"
exit /b 0

:outside_code_page
echo The install folder's name "!FOLDER!" has a letter outside this PC's ANSI code page.
echo The service reads the folder's name through that code page, where the letter would
echo become "?". Copy the files to a folder whose name has none, such as C:\Program Files\Tockwise\.
set "RC=13"
exit /b 0

:not_secured
if exist "!OUT!" type "!OUT!"
echo Could not set the permissions of the install folder "!FOLDER!" ^(icacls ended with
echo exit code !ICACLS_RC!^): anyone who can write to it could replace the programs the service
echo runs as LocalSystem. Use a folder on an NTFS disk, such as C:\Program Files\Tockwise\.
set "RC=11"
exit /b 0

:not_admin
echo install.cmd needs administrator rights: right-click it and choose "Run as administrator",
echo or run it from a command prompt started that way.
set "RC=5"
exit /b 0

:bang_in_folder
echo The install folder's name holds an exclamation mark, which install.cmd cannot pass on safely.
echo Move the files to a folder without one, such as C:\Program Files\Tockwise\.
set "RC=2"
exit /b 0

:not_local
echo The install folder "!FOLDER!" is on !NOT_LOCAL!.
echo The service runs as LocalSystem, which cannot read it there. Copy the files to a folder on
echo a local disk, such as C:\Program Files\Tockwise\, and run install.cmd there.
set "RC=3"
exit /b 0

:cd_failed
echo Could not change to the install folder "!FOLDER!".
set "RC=3"
exit /b 0

:missing
echo Tockwise.exe and SvcTockwise.exe must be in the same folder as install.cmd.
set "RC=2"
exit /b 0

:package_installed
echo Tockwise is installed on this PC by its Windows Installer package ^(Programs and Features^).
echo install.cmd does not take over the package's service: upgrade with the newer .msi, or
echo remove the package first and then run install.cmd.
set "RC=7"
exit /b 0

:registry_failed
if exist "!OUT!" type "!OUT!"
echo Could not write to the registry ^(!KEY! or the event source^).
echo Run install.cmd as administrator ^(right-click it, "Run as administrator"^).
set "RC=4"
exit /b 0

:config_failed
echo Could not set up the service !SERVICE! for this folder.
call :sc_failed
set "RC=6"
exit /b 0

:create_failed
echo Could not create the service !SERVICE!.
call :sc_failed
set "RC=6"
exit /b 0

:start_failed
echo The service !SERVICE! is installed but did not start.
call :sc_failed
set "RC=1"
exit /b 0

:not_running
echo The service !SERVICE! started but is not running now ^(sc query: STATE !STATE!, exit code !EXIT_CODE!^).
echo Tockwise.exe could not start or ended at once: see "If the service stops" in README.txt.
set "RC=1"
exit /b 0

:serve_failed
echo The service !SERVICE! runs, but Windows Time could not be set up as this site's time server
echo ^(timeserver.cmd ended with exit code !SERVE_RC!^). uninstall.cmd puts back what was changed.
set "RC=20"
exit /b 0

:setting_failed
echo The service runs, but without the settings above: see "If the service stops" in README.txt.
set "RC=8"
exit /b 0
