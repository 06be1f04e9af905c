// The spooler's monitor interface: what a language monitor receives at
// initialisation (MONITORINIT with the spooler's registry functions), the
// MONITOR2 entry table that monitors and port monitors hand out, the
// document records passed to StartDocPort, and the serial time-outs and
// parallel-port control codes of the port monitor below.
//
// Layouts follow this 64-bit build: pointers are 8 bytes and fields are
// naturally aligned, so MONITOR2 is a DWORD padded to 8 bytes and 19 entry
// pointers, 160 bytes. A monitor copies exactly those 160 bytes of the
// table it receives; entries added after them are not part of this table.
#pragma once

#include <cstddef>

#include "compat/registry.h"
#include "compat/win_types.h"

using PHANDLE = HANDLE*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Serial-port time-outs, in milliseconds (SetPortTimeOuts).
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;
static_assert(sizeof(COMMTIMEOUTS) == 20);

// The document record of StartDocPort, by level.
struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};
struct DOC_INFO_2W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
  DWORD dwMode;
  DWORD JobId;
};
struct DOC_INFO_3W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
  DWORD dwFlags;
};
static_assert(sizeof(DOC_INFO_1W) == 24 && sizeof(DOC_INFO_2W) == 32 && sizeof(DOC_INFO_3W) == 32);

// Control codes of GetPrinterDataFromPort that a port monitor of a
// parallel or USB port answers: the IEEE 1284 device ID text (narrow, as the
// device sends it) and the reset of the device.
constexpr DWORD FILE_DEVICE_PARALLEL_PORT = 0x16;
constexpr DWORD IoctlCode(DWORD device, DWORD function) { return (device << 16) | (function << 2); }
constexpr DWORD IOCTL_PAR_SET_INFORMATION = IoctlCode(FILE_DEVICE_PARALLEL_PORT, 5);
constexpr DWORD IOCTL_PAR_QUERY_DEVICE_ID = IoctlCode(FILE_DEVICE_PARALLEL_PORT, 12);
static_assert(IOCTL_PAR_QUERY_DEVICE_ID == 0x160030 && IOCTL_PAR_SET_INFORMATION == 0x160014);

// The spooler's registry functions, rooted at MONITORINIT.hckRegistry.
// Results are Win32 error codes; the last argument is MONITORINIT.hSpooler.
struct MONITORREG {
  DWORD cbSize;
  LONG (*fpCreateKey)(HANDLE hcKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired,
                      PSECURITY_ATTRIBUTES pSecurityAttributes, PHANDLE phckResult, PDWORD pdwDisposition,
                      HANDLE hSpooler);
  LONG (*fpOpenKey)(HANDLE hcKey, LPCWSTR pszSubKey, REGSAM samDesired, PHANDLE phkResult, HANDLE hSpooler);
  LONG (*fpCloseKey)(HANDLE hcKey, HANDLE hSpooler);
  LONG (*fpDeleteKey)(HANDLE hcKey, LPCWSTR pszSubKey, HANDLE hSpooler);
  LONG (*fpEnumKey)(HANDLE hcKey, DWORD dwIndex, LPWSTR pszName, PDWORD pcchName, LPFILETIME pftLastWriteTime,
                    HANDLE hSpooler);
  LONG (*fpQueryInfoKey)(HANDLE hcKey, PDWORD pcSubKeys, PDWORD pcbKey, PDWORD pcValues, PDWORD pcbValue,
                         PDWORD pcbData, PDWORD pcbSecurityDescriptor, LPFILETIME pftLastWriteTime, HANDLE hSpooler);
  LONG (*fpSetValue)(HANDLE hcKey, LPCWSTR pszValue, DWORD dwType, const BYTE* pData, DWORD cbData,
                     HANDLE hSpooler);
  LONG (*fpDeleteValue)(HANDLE hcKey, LPCWSTR pszValue, HANDLE hSpooler);
  LONG (*fpEnumValue)(HANDLE hcKey, DWORD dwIndex, LPWSTR pszValue, PDWORD pcbValue, PDWORD pType, PBYTE pData,
                      PDWORD pcbData, HANDLE hSpooler);
  LONG (*fpQueryValue)(HANDLE hcKey, LPCWSTR pszValue, PDWORD pType, PBYTE pData, PDWORD pcbData, HANDLE hSpooler);
};
using PMONITORREG = MONITORREG*;
static_assert(sizeof(MONITORREG) == 88);

struct MONITORINIT {
  DWORD cbSize;
  HANDLE hSpooler;
  HANDLE hckRegistry;  // the monitor's own key, opened through pMonitorReg
  PMONITORREG pMonitorReg;
  BOOL bLocal;
  LPCWSTR pszServerName;
};
using PMONITORINIT = MONITORINIT*;
static_assert(sizeof(MONITORINIT) == 48);

// Bidirectional request and response containers: only passed through.
struct BIDI_REQUEST_CONTAINER;
struct BIDI_RESPONSE_CONTAINER;

// The entry table of a monitor. Port handles come from OpenPort (port
// monitors) or OpenPortEx (language monitors, which also receive the table
// of the port monitor below them). A null entry is not offered.
struct MONITOR2 {
  DWORD cbSize;
  BOOL (*pfnEnumPorts)(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned);
  BOOL (*pfnOpenPort)(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle);
  BOOL (*pfnOpenPortEx)(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                        PHANDLE pHandle, MONITOR2* pMonitor2);
  BOOL (*pfnStartDocPort)(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
  BOOL (*pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
  BOOL (*pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
  BOOL (*pfnEndDocPort)(HANDLE hPort);
  BOOL (*pfnClosePort)(HANDLE hPort);
  BOOL (*pfnAddPort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
  BOOL (*pfnAddPortEx)(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
  BOOL (*pfnConfigurePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL (*pfnDeletePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL (*pfnGetPrinterDataFromPort)(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                    DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned);
  BOOL (*pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
  BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv);
  DWORD (*pfnXcvDataPort)(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                          DWORD cbOutputData, PDWORD pcbOutputNeeded);
  BOOL (*pfnXcvClosePort)(HANDLE hXcv);
  void (*pfnShutdown)(HANDLE hMonitor);
  DWORD (*pfnSendRecvBidiDataFromPort)(HANDLE hPort, DWORD dwAccessBit, LPCWSTR pAction,
                                       BIDI_REQUEST_CONTAINER* pReqData, BIDI_RESPONSE_CONTAINER** ppResData);
};
using PMONITOR2 = MONITOR2*;
using LPMONITOR2 = MONITOR2*;
static_assert(sizeof(MONITOR2) == 160);
static_assert(offsetof(MONITOR2, pfnOpenPortEx) == 24 && offsetof(MONITOR2, pfnGetPrinterDataFromPort) == 104 &&
              offsetof(MONITOR2, pfnShutdown) == 144);

// The export of a language monitor: its table, or null with the last error
// set; *phMonitor receives the monitor handle passed to its entries.
using PFN_InitializePrintMonitor2 = LPMONITOR2 (*)(PMONITORINIT pMonitorInit, PHANDLE phMonitor);
