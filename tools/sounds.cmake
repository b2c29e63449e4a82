# jamgrid-sounds: synthesises the game's sound effects and music loops into assets/sounds.
# Standard library only.
file(GLOB JAMGRID_SOUNDS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sounds/*.cpp)
add_executable(jamgrid-sounds jamgrid-sounds.cpp ${JAMGRID_SOUNDS_SOURCES})
target_include_directories(jamgrid-sounds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(jamgrid-sounds PRIVATE JAMGRID_SOUNDS_DIR="${CMAKE_SOURCE_DIR}/assets/sounds")
