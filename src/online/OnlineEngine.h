#pragma once
// The engine in which the online managers create themselves on first use. The game (or a test)
// names it once before the first use; the managers' objects survive scene changes.
namespace engine {
class Engine;
}

namespace jamgrid {

void SetOnlineEngine(engine::Engine* engine);
engine::Engine* OnlineEngine();

}  // namespace jamgrid
