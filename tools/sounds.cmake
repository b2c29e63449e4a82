# jamgrid-sounds: synthesises the game's sound effects and music loops into assets/sounds.
# Standard library and CLI11 only; it finds the assets folder the way the game does, with the engine's
# lookup (itself standard library only) built in rather than the whole engine linked.
file(GLOB JAMGRID_SOUNDS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sounds/*.cpp)
# The WAV writer and reader, a library of its own so the sound tests read the files with it.
list(REMOVE_ITEM JAMGRID_SOUNDS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sounds/Wav.cpp)
add_library(jamgrid_wav STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sounds/Wav.cpp)
target_include_directories(jamgrid_wav PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(jamgrid-sounds jamgrid-sounds.cpp ${JAMGRID_SOUNDS_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/engine/platform/AssetsDirectory.cpp)
target_link_libraries(jamgrid-sounds PRIVATE jamgrid_wav jamgrid_cli)
target_include_directories(jamgrid-sounds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
