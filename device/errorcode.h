// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef ERRORCODE_H
#define ERRORCODE_H

#include <QString>

// Every device operation and the plotting operation return a plain int: NoError
// (1) is success, each negative value names the step that failed. The values are
// what callers of the driver rely on; they never change.
constexpr int NoError = 1;
constexpr int OpenDeviceError = -1;
constexpr int CloseDeviceError = -2; // no operation returns it: closing is never examined
constexpr int ConfigureError = -3;
constexpr int StartError = -4;
constexpr int StopError = -5;
constexpr int DataInError = -6;
constexpr int TimeOutError = -7;
constexpr int GetDeviceDescriptorError = -8;
constexpr int GetDeviceInformationError = -9;
constexpr int SetUserInformationError = -10;
constexpr int ResetDeviceError = -11;
constexpr int GainError = -12;
constexpr int ChartViewError = -13;
constexpr int LoadDLLError = -99;

// The code's name as text ("NoThisErrorCode" for a value that is none of the above).
QString ErrorString(int ErrorCode);

#endif
