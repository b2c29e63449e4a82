# jamgrid-stages: generates, checks and dumps the shipped stage sets. The generator and checker are
# a library of their own so the tool tests can drive them directly.
file(GLOB JAMGRID_STAGES_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/stages/*.cpp)
add_library(jamgrid_stagegen STATIC ${JAMGRID_STAGES_SOURCES})
target_include_directories(jamgrid_stagegen PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(jamgrid_stagegen PUBLIC jamgrid_catalog jamgrid_model Threads::Threads)
add_executable(jamgrid-stages jamgrid-stages.cpp)
target_link_libraries(jamgrid-stages PRIVATE jamgrid_stagegen jamgrid_cli nlohmann_json::nlohmann_json)
