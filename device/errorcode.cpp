#include "errorcode.h"

QString ErrorString(int ErrorCode)
{
    switch (ErrorCode) {
    case 1:
        return QStringLiteral("NoError");
    case -1:
        return QStringLiteral("OpenDeviceError");
    case -2:
        return QStringLiteral("CloseDeviceError");
    case -3:
        return QStringLiteral("ConfigureError");
    case -4:
        return QStringLiteral("StartError");
    case -5:
        return QStringLiteral("StopError");
    case -6:
        return QStringLiteral("DataInError");
    case -7:
        return QStringLiteral("TimeOutError");
    case -8:
        return QStringLiteral("GetDeviceDescriptorError");
    case -9:
        return QStringLiteral("GetDeviceInformationError");
    case -10:
        return QStringLiteral("SetUserInformationError");
    case -11:
        return QStringLiteral("ResetDeviceError");
    case -12:
        return QStringLiteral("GainError");
    case -13:
        return QStringLiteral("ChartViewError");
    case -99:
        return QStringLiteral("LoadDLLError");
    default:
        return QStringLiteral("NoThisErrorCode");
    }
}
