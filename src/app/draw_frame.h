// One drawn frame, the same for the window, the network match, the replays viewer and the
// export: the match's sprites placed from the match and the fires moved on, then the canvas
// under the sprites (background, arena frame, energy, trails) and the one over them (pop-up
// frame, loading bar, what is told), then the renderer.
#pragma once

#include <functional>

namespace tdx {

struct Game;
class Canvas;
class Renderer;

// Every frame, drawn or not: the sprites follow the match, the fires burn on.
void PlaceFrame(Game& g);

// The two canvases, then the renderer's draw. `over`, when given, adds to the canvas over
// the sprites last (the replays viewer's bar).
void DrawFrame(Game& g, Renderer& renderer, const std::function<void(Canvas&)>& over = nullptr);

}  // namespace tdx
