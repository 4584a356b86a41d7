/* Desktop objects: files and folders of the drives as objects of the
   desktop shell, opened with their default application and destroyed
   into the desktop's trash.

   PM_OPEN_COMMAND: when set, WinSetObjectData's OPEN= runs this program
   (a path, or a name looked up on PATH) with the object's file:// URI as
   its only argument, waits for it and reports success when it exits
   with 0, instead of asking the desktop for the default application.
   Tests set it so that no real application is ever started. */
#ifndef QUILLON_PMWP_H
#define QUILLON_PMWP_H

#include "os2def.h"

OS2_BEGIN_DECLS

/* The object of an existing file or directory given in drive form
   ("C:\DIR\FILE.TXT"; "C:" alone is the drive's root), or NULLHANDLE.
   Querying the same object again gives the same handle. */
HOBJECT APIENTRY WinQueryObject(PCSZ pszObjectID);

/* Applies a setup string of KEY=VALUE pairs separated by ';'. Known:
   OPEN=DEFAULT (also ICON, TREE, DETAILS: one view here), which opens a
   file with the default application of its type and a folder in the
   file manager. FALSE for an unknown handle, an unknown key or value, or
   when the object could not be opened. */
BOOL APIENTRY WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString);

/* Moves the object to the desktop's trash and forgets its handle. FALSE,
   with the object left where it is, when there is no trash for it: the
   object is never deleted for good by this call. */
BOOL APIENTRY WinDestroyObject(HOBJECT hObject);

OS2_END_DECLS

#endif
