# jamgrid-sounds: synthesises the game's sound effects and music loops into assets/sounds.
# Standard library, CLI11 and libvorbis only; it finds the assets folder the way the game does, with the engine's
# lookup (itself standard library only) built in rather than the whole engine linked.
file(GLOB JAMGRID_SOUNDS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sounds/*.cpp)
# The WAV and Ogg Vorbis writers and readers, a library of its own so the sound tests read the files
# with it.
list(REMOVE_ITEM JAMGRID_SOUNDS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sounds/Wav.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sounds/Vorbis.cpp)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg)
add_library(jamgrid_wav STATIC ${CMAKE_CURRENT_SOURCE_DIR}/sounds/Wav.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sounds/Vorbis.cpp)
target_include_directories(jamgrid_wav PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(jamgrid_wav PUBLIC PkgConfig::VORBIS)
add_executable(jamgrid-sounds jamgrid-sounds.cpp ${JAMGRID_SOUNDS_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/engine/platform/AssetsDirectory.cpp)
target_link_libraries(jamgrid-sounds PRIVATE jamgrid_wav jamgrid_cli)
target_include_directories(jamgrid-sounds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
