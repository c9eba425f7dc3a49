// A key given twice in Tockwise.ini: only the first counts, so a line pasted
// at the end of the file changes nothing. Tockwise names each such key once.
#pragma once

// One console line per key of the section [Tockwise] given more than once:
// "Tockwise.ini: GPSComPort is given twice; the first, COM1, counts".
void WarnDuplicateKeys(const char* configPath);
