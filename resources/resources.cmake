# The program's resources. The script is compiled once into an OBJECT
# library whose objects go straight into each program that links it, so
# the registering initialiser is never dropped the way an unreferenced
# member of a static archive would be. The message and help files are
# built into the build root, beside the quillon executable.

file(GLOB quillon_dialog_templates CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.dlg)

# Artwork, drawn by art/draw_art.py: the icon in the sizes the desktop
# installs, and the pointers of the resources at 1x and 2x.
set(QUILLON_ICON_SIZES 16 24 32 48 64 128 256 CACHE INTERNAL "Sizes of the installed program icon")
set(art ${CMAKE_CURRENT_SOURCE_DIR}/art)
set(quillon_pointers)
quillon_convert_image(${art}/quillon-32.png art/quillon.ptr pointer PNG2X ${art}/quillon-64.png)
list(APPEND quillon_pointers ${CMAKE_CURRENT_BINARY_DIR}/art/quillon.ptr)
foreach(frame 1 2 3 4 5 6 7 8)
  quillon_convert_image(${art}/search${frame}.png art/search${frame}.ptr pointer PNG2X ${art}/search${frame}@2x.png)
  list(APPEND quillon_pointers ${CMAKE_CURRENT_BINARY_DIR}/art/search${frame}.ptr)
endforeach()

add_library(quillon_program_resources OBJECT)
target_link_libraries(quillon_program_resources PRIVATE quillon_platform)
quillon_compile_resources(quillon_program_resources ${CMAKE_CURRENT_SOURCE_DIR}/QLN131.rc
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/art
  DEPENDS ${quillon_dialog_templates} ${quillon_pointers})

quillon_compile_messages(QLN131.txt ${CMAKE_BINARY_DIR}/QLN131.MSG)
quillon_compile_help(QLN131.ipf ${CMAKE_BINARY_DIR}/QLN131.HLP)

# Links the compiled resources into an executable and has it wait for
# the message and help files it reads at run time.
function(quillon_link_program_resources target)
  target_link_libraries(${target} PRIVATE quillon_program_resources)
  add_dependencies(${target} quillon_messages_QLN131_MSG quillon_help_QLN131_HLP)
endfunction()
