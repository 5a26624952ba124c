#ifndef ERRORCODE_H
#define ERRORCODE_H

#include <QString>

// Every device operation and the plotting operation return a plain int:
// 1 is success, each negative value names the step that failed.
QString ErrorString(int ErrorCode);

#endif
