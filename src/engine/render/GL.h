#pragma once
// One place that pulls in the GL loader, so every render file sees the same function table.
#include <epoxy/gl.h>

#include <string>

namespace engine {

// Drains the GL error queue; returns "" when clean, else the names of the errors seen, prefixed by
// `where`. Used at the end of a frame and in tests, never per draw call.
std::string TakeGLErrors(const char* where);

}  // namespace engine
