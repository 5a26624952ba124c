// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "errorcode.h"

QString ErrorString(int ErrorCode)
{
    switch (ErrorCode) {
    case NoError:
        return QStringLiteral("NoError");
    case OpenDeviceError:
        return QStringLiteral("OpenDeviceError");
    case CloseDeviceError:
        return QStringLiteral("CloseDeviceError");
    case ConfigureError:
        return QStringLiteral("ConfigureError");
    case StartError:
        return QStringLiteral("StartError");
    case StopError:
        return QStringLiteral("StopError");
    case DataInError:
        return QStringLiteral("DataInError");
    case TimeOutError:
        return QStringLiteral("TimeOutError");
    case GetDeviceDescriptorError:
        return QStringLiteral("GetDeviceDescriptorError");
    case GetDeviceInformationError:
        return QStringLiteral("GetDeviceInformationError");
    case SetUserInformationError:
        return QStringLiteral("SetUserInformationError");
    case ResetDeviceError:
        return QStringLiteral("ResetDeviceError");
    case GainError:
        return QStringLiteral("GainError");
    case ChartViewError:
        return QStringLiteral("ChartViewError");
    case LoadDLLError:
        return QStringLiteral("LoadDLLError");
    default:
        return QStringLiteral("NoThisErrorCode");
    }
}
