-- What wixl cannot express, applied by build-msi with msibuild, one query a line.
-- Tockwise.ini: installed only when absent (NeverOverwrite 128), kept on
-- upgrades and on removal (Permanent 16); 64-bit component (256).
UPDATE `Component` SET `Attributes` = 400 WHERE `Component` = 'Settings'
-- The service's stop leaves its flag file behind: removed with the programs.
INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) VALUES ('ShutdownFlag', 'Service', 'Shutdown.flg', 'INSTALLDIR', 2)
-- One component a public property, installed only when the property is given;
-- each writes its key into Tockwise.ini (IniFile.idt). Permanent, so that an
-- upgrade or a removal never takes a value out of the user's file again.
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniComPort', '{04DF8AA8-F6A7-4D86-8887-C48DBD78FC70}', 'INSTALLDIR', 272, 'COMPORT')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniBaudRate', '{543D8856-CCAD-49E7-8875-49EBEE203DD6}', 'INSTALLDIR', 272, 'BAUDRATE')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniSyncInterval', '{B112F5AD-1A15-426B-AE24-ABD2F9CAF95D}', 'INSTALLDIR', 272, 'SYNCINTERVAL')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniTalkers', '{EA409499-58CF-4177-BD63-1FEE37B225B5}', 'INSTALLDIR', 272, 'TALKERS')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniFixQualities', '{4853B5AA-BA3F-4B96-950D-E50BE899E366}', 'INSTALLDIR', 272, 'FIXQUALITIES')
INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`) VALUES ('IniTimeOffsetMs', '{AEBE9298-D49A-47B3-8605-52897ACFE1D8}', 'INSTALLDIR', 272, 'TIMEOFFSETMS')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniComPort')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniBaudRate')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniSyncInterval')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniTalkers')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniFixQualities')
INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES ('Tockwise', 'IniTimeOffsetMs')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveIniValues', 3800)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteIniValues', 5100)
-- The recovery policy: MsiServiceConfigFailureActions.idt sets the actions
-- (Windows Installer 5); "sc failureflag" makes a stop with an error code
-- count as a failure, as install.cmd does (deferred, as LocalSystem, its
-- result ignored: 34 exe in a folder + 64 + 1024 in script + 2048 no impersonation).
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('MsiConfigureServices', 'VersionNT >= 600', 5850)
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetFailureFlag', 3170, 'TARGETDIR', '"[System64Folder]sc.exe" failureflag SvcTockwise 1')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('SetFailureFlag', '$Service = 3', 5860)
-- Before the files go, the service is stopped and waited for: its stop ends
-- only once Tockwise.exe has ended, so no program is in use when the files are
-- replaced or removed. StopServices waits so on Windows, Wine's does not; nor
-- does Wine's net.exe, which on Windows waits for STOPPED. The 5 s after it
-- cover Tockwise's last pass (up to about 3 s) and the end of the service's
-- process, before the service is deleted and made again (Wine refuses to start
-- a service whose deletion is still pending). Its result is ignored: there may
-- be no service. The flag file it creates stops a Tockwise.exe that a crashed
-- service process left running, which no stop request reaches; a Tockwise
-- started afterwards deletes it at its start.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('WaitForServiceStop', 3170, 'TARGETDIR', '"[System64Folder]cmd.exe" /c net stop SvcTockwise & (if exist "[INSTALLDIR]Tockwise.exe" type nul > "[INSTALLDIR]Shutdown.flg") & ping -n 6 127.0.0.1 >nul')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('WaitForServiceStop', '$Service = 2 OR $Service = 3', 1890)
-- Public properties reach the elevated part of a managed install only when listed here.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;COMPORT;BAUDRATE;SYNCINTERVAL;TALKERS;FIXQUALITIES;TIMEOFFSETMS' WHERE `Property` = 'SecureCustomProperties'
INSERT INTO `Property` (`Property`, `Value`) VALUES ('ARPNOREPAIR', '1')
