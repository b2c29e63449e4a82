#pragma once
// One place that pulls in the GL loader, so every render file sees the same function table.
#include <epoxy/gl.h>

#include <string>

namespace engine {

// Drains the GL error queue; returns "" when clean, else the names of the errors seen, prefixed by
// `where`. Used at the end of a frame and in tests, never per draw call.
std::string TakeGLErrors(const char* where);

// GL objects die with their context. The window bumps this when its context goes away, and
// objects made under an earlier context are then forgotten instead of deleted: a texture kept in a
// static registry may well outlive the window. The game has one context at a time; with two alive
// at once, ending either makes the other's objects count as gone too (they are made again).
unsigned GLContextGeneration();
void EndGLContext();

}  // namespace engine
