# The project's one version (project(VERSION) in CMakeLists.txt), for code: targets that link
# project_version include the generated header ProjectVersion.h (quorvell::projectVersion).
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProjectVersion.h.in
               ${PROJECT_BINARY_DIR}/generated/ProjectVersion.h @ONLY)
add_library(project_version INTERFACE)
target_include_directories(project_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
