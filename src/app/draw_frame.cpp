/*
 * Updates the scene from the match each frame; drawing fills both canvases, then renders them with
 * the scene.
 */
#include "app/draw_frame.h"

#include "app/game.h"
#include "display/hooks.h"
#include "display/match_view.h"
#include "display/renderer.h"

namespace tdx {

void PlaceFrame(Game& g) {
  ShowMatch(g.view, g.scene, g.match, g.lookRng);
  g.scene.TickFires(g.match.FrameDelta);
}

void DrawFrame(Game& g, Renderer& renderer, const std::function<void(Canvas&)>& over) {
  BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
  AfterRender(g.afterCanvas, g.Overlaid(), g.Telling());
  // Runs after AfterRender, so its marks lie on top of that canvas.
  if (over) over(g.afterCanvas);
  renderer.Draw(g.scene, g.beforeCanvas, g.afterCanvas);
}

}  // namespace tdx
