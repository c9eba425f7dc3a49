-- What wixl cannot express, applied by build-msi with msibuild, one query a line.
-- A service that cannot be installed fails the package (Vital: 0x8000 on
-- error control normal); wixl drops Vital="yes".
UPDATE `ServiceInstall` SET `ErrorControl` = 32769 WHERE `ServiceInstall` = 'SvcTockwise'
-- Short names beside the long ones (ICE03); Tockwise.exe, README.txt,
-- DEPLOY.txt and Tockwise.ini are short names already.
UPDATE `File` SET `FileName` = 'SVCTOC~1.EXE|SvcTockwise.exe' WHERE `File` = 'SvcTockwise.exe'
UPDATE `File` SET `FileName` = 'TOCKWI~1.EXE|TockwiseCheck.exe' WHERE `File` = 'TockwiseCheck.exe'
UPDATE `File` SET `FileName` = 'TOCKWI~1.SAM|Tockwise.ini.sample' WHERE `File` = 'Tockwise.ini.sample'
UPDATE `File` SET `FileName` = 'TIMESE~1.CMD|timeserver.cmd' WHERE `File` = 'timeserver.cmd'
-- Tockwise.ini: installed only when absent (NeverOverwrite 128), kept on
-- upgrades and on removal (Permanent 16); 64-bit component (256).
UPDATE `Component` SET `Attributes` = 400 WHERE `Component` = 'Settings'
-- The service's stop leaves its flag file behind: removed with the programs.
INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) VALUES ('ShutdownFlag', 'Service', 'Shutdown.flg', 'INSTALLDIR', 2)
-- The event source's message file is REG_EXPAND_SZ ("#%"; wixl writes REG_SZ),
-- and its key goes as a whole on removal ("-").
UPDATE `Registry` SET `Value` = '#%[INSTALLDIR]SvcTockwise.exe' WHERE `Name` = 'EventMessageFile'
INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('EventSourceKey', 2, 'SYSTEM\CurrentControlSet\Services\EventLog\Application\Tockwise', '-', 'EventSource')
-- One component a public property, installed only when the property is given;
-- each writes its key into Tockwise.ini (IniFile.idt). Permanent, so that an
-- upgrade or a removal never takes a value out of the user's file again. The
-- folder is their key path (a CreateFolder row each, ICE18).
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniComPort', '{04DF8AA8-F6A7-4D86-8887-C48DBD78FC70}', 'INSTALLDIR', 272, 'COMPORT')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniBaudRate', '{543D8856-CCAD-49E7-8875-49EBEE203DD6}', 'INSTALLDIR', 272, 'BAUDRATE')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniSyncInterval', '{B112F5AD-1A15-426B-AE24-ABD2F9CAF95D}', 'INSTALLDIR', 272, 'SYNCINTERVAL')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniTalkers', '{EA409499-58CF-4177-BD63-1FEE37B225B5}', 'INSTALLDIR', 272, 'TALKERS')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniFixQualities', '{4853B5AA-BA3F-4B96-950D-E50BE899E366}', 'INSTALLDIR', 272, 'FIXQUALITIES')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniTimeOffsetMs', '{AEBE9298-D49A-47B3-8605-52897ACFE1D8}', 'INSTALLDIR', 272, 'TIMEOFFSETMS')
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'IniComPort')
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'IniBaudRate')
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'IniSyncInterval')
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'IniTalkers')
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'IniFixQualities')
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'IniTimeOffsetMs')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniComPort')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniBaudRate')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniSyncInterval')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniTalkers')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniFixQualities')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniTimeOffsetMs')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveIniValues', 3800)
-- Component conditions are not evaluated again on a reinstall (a repair, or
-- REINSTALL=ALL): the ini rows would be written with the properties now empty
-- ("GPSComPort="). A reinstall writes no setting; a first install and an
-- upgrade write those given.
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('WriteIniValues', 'NOT REINSTALL', 5100)
-- A failed upgrade leaves the old version installed: its removal runs inside
-- the installation's transaction, so a failure rolls it back in.
UPDATE `InstallExecuteSequence` SET `Sequence` = 1501 WHERE `Action` = 'RemoveExistingProducts'
-- The install folder is locked whatever folder INSTALLDIR names: SYSTEM and
-- Administrators full control, Users read and execute, nothing inherited
-- from above, owned by Administrators, and an OWNER RIGHTS entry (read and
-- execute) in place of the rights an owner has by being the owner
-- (MsiLockPermissionsEx.idt). A folder such as D:\Tockwise would otherwise
-- inherit "Authenticated Users: Modify" from the volume's root, and any user
-- could replace the programs the service runs as LocalSystem; a standard user
-- who made the folder would stay its owner and could rewrite its permissions.
-- The lock is applied by CreateFolders, to INSTALLDIR's CreateFolder row of
-- the programs' component.
INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES ('INSTALLDIR', 'Tockwise')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveFolders', 3600)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('CreateFolders', 3700)
-- What is there before the install (64-bit registry, raw values): the folder
-- of an installed Tockwise (InstallPath) and the program of a SvcTockwise
-- service ("#%" and the path, as ImagePath is REG_EXPAND_SZ).
INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) VALUES ('InstalledFolder', 2, 'SOFTWARE\Marlwick\Tockwise', 'InstallPath', 18)
INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) VALUES ('ServiceProgram', 2, 'SYSTEM\CurrentControlSet\Services\SvcTockwise', 'ImagePath', 18)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('TOCKWISEFOLDER', 'InstalledFolder')
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('TOCKWISESERVICE', 'ServiceProgram')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('AppSearch', 50)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('AppSearch', 50)
-- An upgrade installs into the folder of the version it replaces, and a
-- repair or removal works in the folder of the installed one, unless INSTALLDIR
-- is given (51: set a property). Only a folder set by a custom action has to
-- be set again in maintenance, but a folder given on the command line is not
-- remembered either.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('KeepInstallFolder', 51, 'INSTALLDIR', '[TOCKWISEFOLDER]')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('KeepInstallFolder', '(WIX_UPGRADE_DETECTED OR Installed) AND TOCKWISEFOLDER AND NOT INSTALLDIR', 60)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('KeepInstallFolder', '(WIX_UPGRADE_DETECTED OR Installed) AND TOCKWISEFOLDER AND NOT INSTALLDIR', 60)
-- The service program this package installed, to tell it from one that
-- install.cmd registered from an unpacked zip.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('NamePackageService', 51, 'TOCKWISEOWNSERVICE', '[TOCKWISEFOLDER]SvcTockwise.exe')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('NamePackageService', 'TOCKWISEFOLDER', 70)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('NamePackageService', 'TOCKWISEFOLDER', 70)
-- Programs and Features: the folder and, as help, the README in it.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetArpInstallLocation', 51, 'ARPINSTALLLOCATION', '[INSTALLDIR]')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetArpInstallLocation', 1001)
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetArpHelpLink', 51, 'ARPHELPLINK', '[INSTALLDIR]README.txt')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetArpHelpLink', 1002)
-- Public properties reach the elevated part of a managed install only when listed here.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;INSTALLDIR;TOCKWISEFOLDER;TOCKWISESERVICE;TOCKWISEOWNSERVICE;COMPORT;BAUDRATE;SYNCINTERVAL;TALKERS;FIXQUALITIES;TIMEOFFSETMS;SERVE' WHERE `Property` = 'SecureCustomProperties'
-- Settings given as properties are checked before anything is installed: a
-- value Tockwise would misread (COMPORT=COM3 reads as COM0) is refused with a
-- message. The custom action CheckSettings (TockwiseChecks.dll, immediate)
-- sets NAMEREFUSED for each value it does not accept; a launch condition each
-- refuses the install with the message.
-- Type 1 (a DLL in the Binary table) alone: wixl adds "no impersonation",
-- which means nothing for an immediate action.
UPDATE `CustomAction` SET `Type` = 1 WHERE `Action` = 'CheckSettings'
-- It runs on a first install and an upgrade only (NOT Installed): a repair or
-- a removal takes no setting, and a blocked DLL must not stop a removal.
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('CheckSettings', 'NOT Installed', 90)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('CheckSettings', 'NOT Installed', 90)
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT COMPORTREFUSED', 'COMPORT=[COMPORT] is refused: give the number of the COM port of the receiver, a whole number from 1 (3 for COM3).')
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT BAUDRATEREFUSED', 'BAUDRATE=[BAUDRATE] is refused: give the speed of the receiver in bits per second, a whole number such as 4800 or 9600.')
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT SYNCINTERVALREFUSED', 'SYNCINTERVAL=[SYNCINTERVAL] is refused: give the least minutes between two clock settings, a whole number from 0 to 71582.')
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT TALKERSREFUSED', 'TALKERS=[TALKERS] is refused: give two-letter talker IDs separated by commas, at most 16 (GP, or GP,GN).')
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT FIXQUALITIESREFUSED', 'FIXQUALITIES=[FIXQUALITIES] is refused: give fix qualities from 1 to 99 separated by commas, at most 8 (1, or 1,2).')
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT TIMEOFFSETMSREFUSED', 'TIMEOFFSETMS=[TIMEOFFSETMS] is refused: give the milliseconds added to the time of the receiver, a whole number from -5000 to 5000.')
-- Without COMPORT, on a first install into a folder without a Tockwise.ini,
-- the service would start on the sample's COM1 and raise its control lines:
-- a UPS, a modem or a till there would lose its port. CheckSettings sets
-- COMPORTMISSING then; an upgrade or a folder with a Tockwise.ini kept from
-- before needs no COMPORT.
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT COMPORTMISSING', 'COMPORT is missing: give the number of the COM port of the receiver (COMPORT=3 for COM3). Without it Tockwise would open COM1, whatever is connected there.')
-- CheckSettings also refuses a folder whose name has a letter outside the
-- system's ANSI code page: the service reads it through the ANSI calls.
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT INSTALLDIRREFUSED', 'INSTALLDIR=[INSTALLDIR] is refused: its name has a letter outside the ANSI code page of this PC, through which the service reads the folder. Choose a folder without such letters, such as C:\Program Files\Tockwise\.')
-- A SvcTockwise of a zip install (not this product, or its program outside the
-- folder this product was installed to) is not taken over.
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT TOCKWISESERVICE OR Installed OR WIX_DOWNGRADE_DETECTED OR (WIX_UPGRADE_DETECTED AND TOCKWISEOWNSERVICE AND TOCKWISESERVICE ~>< TOCKWISEOWNSERVICE)', 'The service SvcTockwise is installed, but not by this package (its program: [TOCKWISESERVICE]). If Tockwise was installed from the zip, remove it with uninstall.cmd in its folder first: the package does not take over a zip install.')
-- SERVE=1: Windows Time as this site's time server for the clock Tockwise
-- keeps, by timeserver.cmd, the script the zip's install.cmd /serve runs.
-- Deferred and as LocalSystem (3106: 34 a program with a working folder, 1024
-- deferred, 2048 no impersonation), once the service has started; a failure
-- fails the install, whose rollback puts Windows Time back (2338: 34, 256
-- rollback, 2048). An upgrade without SERVE keeps what an older version set.
-- The removal (not the older version's removal within an upgrade) puts Windows
-- Time back and takes the firewall rule away while the script is still there.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('ServeTimeRollback', 2338, 'INSTALLDIR', '"[System64Folder]cmd.exe" /c ""[INSTALLDIR]timeserver.cmd" /restore"')
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('ServeTime', 3106, 'INSTALLDIR', '"[System64Folder]cmd.exe" /c ""[INSTALLDIR]timeserver.cmd" /serve"')
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RestoreTime', 3106, 'INSTALLDIR', '"[System64Folder]cmd.exe" /c ""[INSTALLDIR]timeserver.cmd" /restore"')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('ServeTimeRollback', 'SERVE="1" AND NOT REMOVE~="ALL"', 5910)
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('ServeTime', 'SERVE="1" AND NOT REMOVE~="ALL"', 5920)
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RestoreTime', 'REMOVE~="ALL" AND NOT UPGRADINGPRODUCTCODE', 1950)
-- SERVE takes 1 only: another value would be read as "no" without a word.
INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('NOT SERVE OR SERVE="1"', 'SERVE=[SERVE] is refused: give SERVE=1 to make Windows Time serve the clock of this PC to the network, or leave it out.')
