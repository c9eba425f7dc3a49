// The receiver link: the COM port of the GPS receiver and the framing of its
// NMEA 0183 output into sentence texts.
#pragma once

#include <cstdint>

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

// The main loop's pause between passes, pauseMs long: spent reading the open
// port, so that a GGA whose line feed arrives meanwhile sets the clock at
// once; a line still arriving at the end is finished by the next read. A read
// that fails gives the link up; a closed link sleeps out the pause.
void PauseReadingReceiver(std::uint32_t pauseMs);
