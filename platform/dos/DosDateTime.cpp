// DosGetDateTime: the local clock as OS/2 reports it.
#include "dosproc.h"

#include <time.h>

extern "C" APIRET APIENTRY DosGetDateTime(PDATETIME pdt)
{
    if (!pdt)
        return ERROR_INVALID_PARAMETER;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    if (!localtime_r(&now.tv_sec, &local))
        return ERROR_INVALID_PARAMETER;
    pdt->hours = static_cast<UCHAR>(local.tm_hour);
    pdt->minutes = static_cast<UCHAR>(local.tm_min);
    // A leap second shows as 60 on some hosts; OS/2 never reports it.
    pdt->seconds = static_cast<UCHAR>(local.tm_sec > 59 ? 59 : local.tm_sec);
    pdt->hundredths = static_cast<UCHAR>(now.tv_nsec / 10000000);
    pdt->day = static_cast<UCHAR>(local.tm_mday);
    pdt->month = static_cast<UCHAR>(local.tm_mon + 1);
    pdt->year = static_cast<USHORT>(local.tm_year + 1900);
    // tm_gmtoff is seconds east of UTC; OS/2 keeps minutes west.
    pdt->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
    pdt->weekday = static_cast<UCHAR>(local.tm_wday);
    return NO_ERROR;
}
