// Which values the Windows Installer package accepts for its public
// properties: the values Tockwise reads for their keys in Tockwise.ini as
// meant, decided by Tockwise's own parsers where it has them.
#pragma once

// The public properties, in the order of their keys in Tockwise.ini.
constexpr int kPackageSettingCount = 6;
extern const char* const kPackageSettings[kPackageSettingCount];

// Whether the package accepts value for the public property (COMPORT,
// BAUDRATE, SYNCINTERVAL, TALKERS, FIXQUALITIES, TIMEOFFSETMS). An unknown
// property is refused.
bool PackageAcceptsSetting(const char* property, const char* value);
