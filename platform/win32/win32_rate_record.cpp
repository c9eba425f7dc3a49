// The steered rate's record and mark on Win32: only Tockwise and SvcTockwise
// link this.
#include <windows.h>

#include "platform/rate_record.h"

namespace platform {
namespace {

constexpr char kProductKey[] = "SOFTWARE\\Marlwick\\Tockwise";
constexpr char kRecordKey[] = "ClockRate";
constexpr char kRecordPath[] = "SOFTWARE\\Marlwick\\Tockwise\\ClockRate";
constexpr char kRecordValue[] = "Given";
// Global: the service's Tockwise runs in session 0, one run by hand in the
// user's session, and each must see the other's.
constexpr char kMarkName[] = "Global\\TockwiseClockRate";

HANDLE mark = nullptr;
// The record's key, kept open from the first write to the erasing: a steered
// rate changes every few seconds.
HKEY recordKey = nullptr;

// The product's key is made as the installation makes it, never volatile: a
// volatile parent would take InstallPath, written into it later, away at
// the next restart. Only the record's own key is volatile.
LONG OpenRecordKey(REGSAM access, HKEY& record) {
  HKEY product = nullptr;
  LONG result =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_CREATE_SUB_KEY, nullptr, &product, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegCreateKeyExA(product, kRecordKey, 0, nullptr, REG_OPTION_VOLATILE, access, nullptr,
                           &record, nullptr);
  RegCloseKey(product);
  return result;
}

void CloseRecordKey() {
  if (recordKey != nullptr) RegCloseKey(recordKey);
  recordKey = nullptr;
}

LONG SetRecord(const RateRecord& record) {
  if (recordKey == nullptr) {
    const LONG opened = OpenRecordKey(KEY_SET_VALUE, recordKey);
    if (opened != ERROR_SUCCESS) {
      recordKey = nullptr;
      return opened;
    }
  }
  const DWORD data[2] = {record.adjustment, record.previous};
  return RegSetValueExA(recordKey, kRecordValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(data),
                        sizeof data);
}

}  // namespace

// A key deleted meanwhile (the product removed while it runs) is made again.
long write_rate_record(const RateRecord& record) {
  const LONG result = SetRecord(record);
  if (result != ERROR_KEY_DELETED) return result;
  CloseRecordKey();
  return SetRecord(record);
}

long read_rate_record(RateRecord& record) {
  DWORD data[2] = {};
  DWORD size = sizeof data;
  const LONG result = RegGetValueA(HKEY_LOCAL_MACHINE, kRecordPath, kRecordValue, RRF_RT_REG_BINARY,
                                   nullptr, data, &size);
  if (result != ERROR_SUCCESS) return result;
  if (size != sizeof data) return ERROR_INVALID_DATA;
  record = RateRecord{data[0], data[1]};
  return ERROR_SUCCESS;
}

long erase_rate_record() {
  CloseRecordKey();
  HKEY product = nullptr;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &product);
  if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  result = RegDeleteKeyA(product, kRecordKey);
  RegCloseKey(product);
  return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

bool hold_steering_mark() {
  if (mark == nullptr) mark = CreateMutexA(nullptr, FALSE, kMarkName);
  return mark != nullptr;
}

void let_go_of_steering_mark() {
  if (mark != nullptr) CloseHandle(mark);
  mark = nullptr;
}

bool steering_mark_held() {
  HANDLE found = OpenMutexA(SYNCHRONIZE, FALSE, kMarkName);
  if (found == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(found);
  return true;
}

}  // namespace platform
