# jamgrid-stages: generates, checks and dumps the shipped stage sets.
file(GLOB JAMGRID_STAGES_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/stages/*.cpp)
add_executable(jamgrid-stages jamgrid-stages.cpp ${JAMGRID_STAGES_SOURCES})
target_include_directories(jamgrid-stages PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(jamgrid-stages PRIVATE jamgrid_catalog jamgrid_model Threads::Threads)
find_package(nlohmann_json REQUIRED)
target_link_libraries(jamgrid-stages PRIVATE nlohmann_json::nlohmann_json)
