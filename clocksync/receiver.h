// The receiver link: the COM port of the GPS receiver and the framing of its
// NMEA 0183 output into sentence texts.
#pragma once

// Opens programState.portIndex's COM port at programState.baudRate, sets its
// line settings and read time-outs and drains waiting input. Leaves the
// handle, or kInvalidHandle, in programState.portHandle.
void OpenReceiverPort();

// Reads one line within 3000 ms and hands a text holding a selected GGA
// address ("GPGGA" by default) to SyncClockFromGga. False only when a read
// from the port failed.
bool ReadSentence();

// The link's share of one pass of the main loop: open the port when it is
// closed, read, and give the link up after a failed read.
void ServiceReceiverLink();
