# The program's resources. The script is compiled once into an OBJECT
# library whose objects go straight into each program that links it, so
# the registering initialiser is never dropped the way an unreferenced
# member of a static archive would be. The message and help files are
# built into the build root, beside the quillon executable.

file(GLOB quillon_dialog_templates CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.dlg)

add_library(quillon_program_resources OBJECT)
target_link_libraries(quillon_program_resources PRIVATE quillon_platform)
quillon_compile_resources(quillon_program_resources ${CMAKE_CURRENT_SOURCE_DIR}/QLN131.rc
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
  DEPENDS ${quillon_dialog_templates})

quillon_compile_messages(QLN131.txt ${CMAKE_BINARY_DIR}/QLN131.MSG)
quillon_compile_help(QLN131.ipf ${CMAKE_BINARY_DIR}/QLN131.HLP)

# Links the compiled resources into an executable and has it wait for
# the message and help files it reads at run time.
function(quillon_link_program_resources target)
  target_link_libraries(${target} PRIVATE quillon_program_resources)
  add_dependencies(${target} quillon_messages_QLN131_MSG quillon_help_QLN131_HLP)
endfunction()
