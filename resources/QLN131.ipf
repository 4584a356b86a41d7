:userdoc.
:title.Quillon Help
:h1 res=5000.Name pattern
:p.Name pattern.
:h1 res=5001.Date
:p.Date.
:h1 res=5002.Time
:p.Time.
:h1 res=5003.Attributes
:p.Attributes.
:h1 res=5004.Size
:p.Size.
:h1 res=5005.Path to add
:p.Path to add.
:h1 res=5006.Start paths
:p.Start paths.
:h1 res=5007.Adding a start path
:p.Adding a start path.
:h1 res=5008.Deleting start paths
:p.Deleting start paths.
:h1 res=5009.Selecting all or none
:p.Selecting all or none.
:h1 res=5010.Starting a search
:p.Starting a search.
:h1 res=5011.Stopping a search
:p.Stopping a search.
:h1 res=5012.The Search page
:p.The Search page.
:h1 res=5013.The Results page
:p.The Results page.
:h1 res=5014.The Preferences page
:p.The Preferences page.
:h1 res=5015.Keys
:p.Keys.
:h1 res=5016.Renaming a file
:p.Renaming a file.
:h1 res=5017.Editing files
:p.Editing files.
:h1 res=5018.Running files
:p.Running files.
:h1 res=5019.Deleting and dragging files
:p.Deleting and dragging files.
:h1 res=5020.All drives
:p.All drives.
:h1 res=5021.About Quillon
:p.About Quillon.
:h1 res=5022.Start-up settings
:p.Start-up settings.
:h1 res=5023.Editor
:p.Editor.
:h1 res=5024.Search thread priority
:p.Search thread priority.
:h1 res=5025.Date style
:p.Date style.
:euserdoc.
