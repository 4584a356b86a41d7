/* The whole platform API. Each module's declarations live in a header of
   its own; this one gathers them. */
#ifndef QUILLON_OS2_H
#define QUILLON_OS2_H

#include "os2def.h"
#include "doserr.h"

#if __has_include("dosfile.h")
#include "dosfile.h"
#endif
#if __has_include("dosproc.h")
#include "dosproc.h"
#endif
#if __has_include("prf.h")
#include "prf.h"
#endif
#if __has_include("pmwin.h")
#include "pmwin.h"
#endif
#if __has_include("pmgpi.h")
#include "pmgpi.h"
#endif
#if __has_include("pmctrl.h")
#include "pmctrl.h"
#endif
#include "pmres.h"
#if __has_include("pmfields.h")
#include "pmfields.h"
#endif
#if __has_include("pmspin.h")
#include "pmspin.h"
#endif
#if __has_include("pmbook.h")
#include "pmbook.h"
#endif
#if __has_include("pmcnr.h")
#include "pmcnr.h"
#endif
#if __has_include("pmhelp.h")
#include "pmhelp.h"
#endif
#if __has_include("pmshell.h")
#include "pmshell.h"
#endif
#if __has_include("pmstddlg.h")
#include "pmstddlg.h"
#endif
#if __has_include("pmdrag.h")
#include "pmdrag.h"
#endif
#if __has_include("pmwp.h")
#include "pmwp.h"
#endif

#endif
