.* Quillon's help panels. The help tables in QLN131.rc name these
.* panels by number: F1 on a control shows its panel, the Help buttons
.* show the panel of their page.
:userdoc.
:title.Quillon Help

:h1 res=5000 name=pattern.Name pattern
:p.Check :hp2.Name:ehp2. to look only for files whose names fit a pattern,
and type the pattern in the field beside it. An asterisk (*) stands for
any run of characters, a question mark (?) for exactly one character.
Case does not matter.
:ul.
:li.:hp2.*.TXT:ehp2. finds every file ending in .TXT.
:li.:hp2.REPORT??.*:ehp2. finds REPORT01.DOC, REPORTAB.TXT and so on.
:li.:hp2.*.C|*.H:ehp2. finds C sources first, then headers; separate
several patterns with a vertical bar.
:eul.
:p.With the box unchecked every file fits, as with the pattern *.*.
The list of the field keeps the patterns you have searched for during
this session.

:h1 res=5001 name=date.Date
:p.Check :hp2.Date:ehp2. to compare the day each file was last written
with the date you give. Choose the comparison in the small list&colon.
:ul.
:li.:hp2.=:ehp2. finds files written on that day, at any time of it.
:li.:hp2.&lt.:ehp2. finds files written before that day.
:li.:hp2.&gt.:ehp2. finds files written after that day.
:eul.
:p.Set the day, month and year with the spin buttons. Whether the day or
the month comes first follows the date style on the Preferences page.

:h1 res=5002 name=time.Time
:p.Check :hp2.Time:ehp2. to compare the time of day each file was last
written with the hour and minute you give, whatever its date. Seconds do
not count&colon. with :hp2.=:ehp2. and 10&colon.15 a file written at
10&colon.15&colon.40 fits. :hp2.&lt.:ehp2. finds earlier times of day,
:hp2.&gt.:ehp2. later ones.

:h1 res=5003 name=attributes.Attributes
:p.Check :hp2.Attributes:ehp2. to choose files by their attributes. Each
of the five boxes has three states&colon.
:ul.
:li.checked&colon. the file must have the attribute;
:li.unchecked&colon. the file must not have it;
:li.grey (undecided)&colon. the attribute does not matter.
:eul.
:p.:hp2.R:ehp2. is read-only, :hp2.S:ehp2. system, :hp2.H:ehp2. hidden,
:hp2.A:ehp2. archive (changed since the last backup), and :hp2.EA:ehp2.
means that the file carries extended attributes.

:h1 res=5004 name=size.Size
:p.Check :hp2.Size:ehp2. to compare each file's size in bytes with the
number you give. :hp2.=:ehp2. finds files of exactly that size,
:hp2.&lt.:ehp2. smaller ones and :hp2.&gt.:ehp2. larger ones. The arrows
of the spin button change the number by 1024 bytes at a time; you can
also type it.

:h1 res=5005 name=path.Path to add
:p.Type the directory you want to search in this field, for example
C&colon.\DOCS, and press :hp2.Add...:ehp2. or Enter. When you type the
name of a file, its directory is taken. The line at the bottom of the
page tells you whether the path exists and on which file system it lies.
:p.Leave the field empty and press :hp2.Add...:ehp2. to choose a
directory in a file dialog. You can also drop a file or a folder from
another window onto the page.

:h1 res=5006 name=startpaths.Start paths
:p.The list holds the directories that are searched. A plus sign in front
of a path means that its subdirectories are searched too, a minus sign
that only the directory itself is searched.
:p.Select entries with the mouse; hold Ctrl or Shift to select several.
Use :hp2.Delete:ehp2. to take the selected entries out of the list.

:h1 res=5007 name=add.Adding a start path
:p.:hp2.Add...:ehp2. puts the path of the entry field into the list of
start paths. Quillon then asks whether the subdirectories of the path are
to be searched as well&colon.
:ul.
:li.:hp2.Yes:ehp2. searches the path and every directory below it;
:li.:hp2.No:ehp2. searches only the files directly in the path.
:eul.
:p.A path that does not exist, or that is already in the list, is not
added; the line at the bottom of the page says why.

:h1 res=5008 name=delete.Deleting start paths
:p.:hp2.Delete:ehp2. takes every selected entry out of the list of start
paths. The directories themselves are not touched.

:h1 res=5009 name=selectall.Selecting all or none
:p.On the Search page, :hp2.All:ehp2. selects every start path and then
turns into :hp2.None:ehp2., which clears the selection again.
:p.On the Results page, :hp2.All:ehp2. selects every file found and
:hp2.None:ehp2. clears the selection. Edit and Run work on the selected
files.

:h1 res=5010 name=go.Starting a search
:p.:hp2.Go!:ehp2. searches every start path for every name pattern, using
the criteria you have checked. While the search runs, the animation turns,
the line at the bottom shows how many files were found and which
directory is being searched, and the criteria cannot be changed.
:p.When files were found, Quillon turns to the Results page. A search
replaces the results of the previous one.

:h1 res=5011 name=stop.Stopping a search
:p.:hp2.Stop:ehp2. ends the running search after the file it is looking
at. The files found so far stay on the Results page.

:h1 res=5012 name=searchpage.The Search page
:p.Describe here what you are looking for and where. A file is found
when it fits every criterion you have checked&colon.
:ul.
:li.its name fits the pattern;
:li.it was last written on, before or after a date;
:li.it was last written at, before or after a time of day;
:li.its size is equal to, smaller or larger than a number of bytes;
:li.its attributes are as you ask;
:li.it contains a text.
:eul.
:p.Then add the directories to search to the list of start paths, or
press :hp2.All Drives:ehp2., and press :hp2.Go!:ehp2.. Press F1 on any
control to learn more about it. :hp2.About...:ehp2. shows the program's
version.

:h1 res=5013 name=resultspage.The Results page
:p.Every file found is listed here with its name, the date and time it
was last written, its attributes, the size of its extended attributes,
its size and its full path. The title counts the files in the list.
:p.Select files with the mouse, then&colon.
:ul.
:li.:hp2.Edit:ehp2. opens them in your editor;
:li.:hp2.Run:ehp2. opens them with the programs the desktop associates
with them (as does a double click or Enter);
:li.the Delete key deletes them, after a question;
:li.dragging them to another window copies or moves them there.
:eul.
:p.To rename a file, hold Alt and click its name, type the new name and
press Enter.
:p.Click a file with mouse button 2, or press Shift+F10, for a menu of
everything you can do with it. The menu acts on the selected files; a
file you click that is not selected becomes the selection first. In the
menu, F1 tells you about the highlighted item.

:h1 res=5014 name=preferencespage.The Preferences page
:p.The settings on this page take effect at once and are kept for the
next time you start Quillon&colon. which drives are chosen at start-up,
the editor and its command line, the priority of searches, the order
of day and month in dates and the folders that searches leave out.

:h1 res=5015 name=keys.Keys
:ul.
:li.Tab and Shift+Tab move between the controls of a page.
:li.Alt and an underlined letter presses a button or checks a box.
:li.Enter on the Search page adds the typed path.
:li.F1 shows help for the control that has the focus.
:li.On the Results page, Enter opens the selected files and Delete
deletes them.
:eul.

:h1 res=5016 name=rename.Renaming a file
:p.On the Results page you can rename a file in place&colon. hold Alt and
click its name, type the new name and press Enter. The file keeps its
directory. A name that is already taken in that directory is refused and
the old name comes back.
:p.The new name is also stored in the file's .LONGNAME extended
attribute.

:h1 res=5017 name=edit.Editing files
:p.:hp2.Edit:ehp2. opens the selected files in the editor named on the
Preferences page, with the command line prefix before and the suffix
after the file names. With :hp2.Multiple Files:ehp2. checked all files go
to one editor; otherwise the editor is started once for each file.
:p.Unless you have asked not to be asked, Quillon asks first.

:h1 res=5018 name=run.Running files
:p.:hp2.Run:ehp2. opens each selected file, and the folder that holds it,
with the program the desktop associates with it&colon. a program is
started, a document opened in its application. A double click or Enter
on a file does the same.

:h1 res=5019 name=drag.Deleting and dragging files
:p.The Delete key on the Results page deletes the selected files after a
question. Files go to the desktop's trash where there is one. A file
that cannot be deleted is named in a message and stays in the list.
:p.Drag files from the list to a folder or a program to copy or move
them there; files that were moved leave the list.

:h1 res=5020 name=alldrives.All drives
:p.:hp2.All Drives:ehp2. adds the root directory of every drive to the
list of start paths, with its subdirectories. CD-ROM and network drives
are left out when the Preferences page says so. Drives already listed are
not added twice.

:h1 res=5021 name=about.About Quillon
:p.Quillon finds files by name, date, time, size and attributes, on any
number of drives and directories, and lets you open, edit, rename,
delete or drag the files it finds.

:h1 res=5022 name=startup.Start-up settings
:ul.
:li.:hp2.All Drives selected after Start:ehp2. fills the list of start
paths with every drive when Quillon starts.
:li.:hp2.Skip CD-ROM Drives:ehp2. and :hp2.Skip Network Drives:ehp2.
leave those drives out of All Drives.
:li.:hp2.Don't ask me trivia:ehp2. lets Edit and Run start without a
question. Deleting files always asks.
:eul.

:h1 res=5023 name=editor.Editor
:p.Name the program that :hp2.Edit:ehp2. starts, or choose it with
:hp2.Browse...:ehp2.. A program on the search path needs no directory.
:p.The command line is the prefix, the full names of the files and the
suffix, each separated by a blank. With :hp2.Multiple Files:ehp2. all
selected files go to one start; then :hp2.Prefix per File:ehp2. and
:hp2.Suffix per File:ehp2. repeat the prefix before and the suffix after
every file name. Names with blanks are passed as they are.

:h1 res=5024 name=priority.Search thread priority
:p.Choose how much of the computer a search may take.
:hp2.Idle Time:ehp2. searches only when nothing else needs the processor,
:hp2.Regular:ehp2. shares it like any program, and :hp2.Time
Critical:ehp2. puts the search before other work. The choice applies to
the next search.

:h1 res=5025 name=datestyle.Date style
:p.Choose whether the Search page shows dates with the day first
(:hp2.DD/MM/YY:ehp2.) or the month first (:hp2.MM/DD/YY:ehp2.). The date
you have set stays the same; only its fields change places.
:h1 res=5040 name=containing.Containing text
:p.Check :hp2.Containing:ehp2. to find only files whose contents hold the
text you type in the field beside it. The text is searched as you type
it, blanks included, in UTF-8. Without :hp2.Match case:ehp2. capital and
small letters are the same, for the Latin, Greek and Cyrillic alphabets;
with it they must be as typed.
:p.Files that are not text, such as programs and pictures, are searched
byte by byte in the same way, so they are found when the text stands in
them as plain characters. Files that cannot be read are not listed and the search
goes on. The other criteria are tested first, so a narrow name pattern
makes a contents search quicker.
:p.The list of the field keeps the texts you have searched for during
this session; whether the box and :hp2.Match case:ehp2. are checked is
kept for the next start.

:h1 res=5041 name=skipfolders.Skipped folders
:p.Type the names of folders that searches never enter, separated by a
vertical bar, for example :hp2.node_modules|build|*.tmp:ehp2.. The
names may hold the same wildcards as the name pattern, and case does not
matter. A skipped folder that you add as a start path yourself is still
searched.
:h1 res=5050 name=openfolder.Opening the containing folder
:p.:hp2.Open Containing Folder:ehp2. opens the folder that holds each
selected file in your file manager, so you can see the file among its
neighbours. The file itself is not opened.

:h1 res=5052 name=copy.Copying paths and names
:p.:hp2.Copy Path:ehp2. puts the full paths of the selected files on the
clipboard, one a line, as the rest of your desktop names them (for
example /home/you/notes.txt), ready to paste into a terminal or another
program; pasted into a folder of a file manager, they copy the files
themselves there. Ctrl+C in the list does the same.
:p.:hp2.Copy Name:ehp2. copies only the names of the files, without
their folders.

:h1 res=5054 name=savelist.Saving the list
:p.:hp2.Save List...:ehp2. writes every file in the list, in the order
shown, to a file you name. A name ending in .txt gives one full path a
line. Any other name gives a CSV file that spreadsheets open&colon. a
first line with the column titles, then one line a file with its name,
date (year-month-day), time, attributes, EA size, size in bytes, full
path and the path as your desktop names it.
:p.If the file exists, Quillon asks before replacing it. When the file
cannot be written, for example because the disk is full, Quillon says
why and leaves any existing file as it was.
:euserdoc.
