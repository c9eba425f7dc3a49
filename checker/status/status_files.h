// Where Tockwise keeps its files, found as Tockwise finds them, and reading
// them for the status: Tockwise.log (after Tockwise.old.log when it continues
// that one) and the statistics file with its older part.
#pragma once

#include "checker/console/check_options.h"
#include "checker/status/status.h"

// The install folder is the one of the Tockwise.ini compared with (--ini, or
// beside TockwiseCheck.exe); LogPath in it names the log's folder, taken from
// the install folder when relative, as the service's Tockwise starts there.
// Fills the paths, the files read and GPSTSyncInterval.
void ReadStatusFiles(const CheckOptions& options, Status& status);
