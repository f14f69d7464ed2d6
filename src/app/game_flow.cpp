/*
 * Runs one frame of the program's screens by the match's phase: match phases go to MatchPhaseStep,
 * the rest to their own step, and then a click the starting phase does not read is dropped. The
 * loading steps walk the preload table one entry per frame while the logo alternates its two
 * pictures. Then they remove the loading screen and move to the main menu's build.
 */
#include "app/game_flow.h"

#include "app/game.h"
#include "app/round_cycle.h"
#include "menu/main_menu.h"
#include "menu/setup_menu.h"

namespace tdx {

namespace {

// Phases whose code reads the mouse button; a click anywhere else is dropped at the end of
// its frame, so it cannot act later on a screen that was not there when it was made.
bool TakesClicks(GamePhase phase) {
  // Relies on the enum's order: any phase declared from SetupMenu through PickTeam takes clicks,
  // including every pick phase in between.
  return phase == GamePhase::MainMenu || phase == GamePhase::AboutScreen ||
         (phase >= GamePhase::SetupMenu && phase <= GamePhase::PickTeam) ||
         phase == GamePhase::WaitReady || phase == GamePhase::GameOver;
}

}  // namespace

void GameFlowStep(Game& g) {
  // Read before the step, so a click is judged by the screen it was made on even when the step
  // changes the phase.
  const GamePhase phase = g.match.phase;
  RunPhase(g);
  if (!TakesClicks(phase)) g.menu.MouseClicked = false;
}

void RunPhase(Game& g) {
  if (IsMatchPhase(static_cast<uint8_t>(g.match.phase))) {
    MatchPhaseStep(g);
    return;
  }
  switch (g.match.phase) {
    case GamePhase::Loading: LoadingStep(g); break;
    case GamePhase::LoadingDone: LoadingDoneStep(g); break;
    case GamePhase::MainMenuBuild: MainMenuBuildStep(g); break;
    case GamePhase::MainMenu: MainMenuStep(g); break;
    case GamePhase::AboutScreen: AboutScreenStep(g); break;
    case GamePhase::SetupMenu: SetupMenuStep(g); break;
    case GamePhase::PickController:
    case GamePhase::PickKind:
    case GamePhase::PickStartPosition:
    case GamePhase::PickScoreLimit:
    case GamePhase::PickConstantSpeed:
    case GamePhase::PickFromSpeed:
    case GamePhase::PickToSpeed:
    case GamePhase::PickTeam: SetupPickStep(g); break;
    case GamePhase::CaptureLeftKey:
    case GamePhase::CaptureRightKey:
    case GamePhase::CaptureFireKey: KeyCaptureStep(g); break;
    case GamePhase::GameOver: GameOverStep(g); break;
    case GamePhase::BackToMenu: BackToMenuStep(g); break;
    default: break;  // a phase outside the table runs nothing
  }
}

namespace {

// The libraries the preload sprite may switch to, by the names preload.dat uses.
struct PreloadLibraryName {
  const char* name;
  LibraryId id;
};
// Matched exactly, case included; an entry naming none of these keeps the sprite's current library
// and changes only its material name.
constexpr PreloadLibraryName kPreloadLibraries[] = {
    {"GLML1", LibGLML1},         {"glmllogo", LibGlmllogo},     {"glmlzorbel", LibGlmlzorbel},
    {"GLMLshots", LibGlmlshots}, {"GLMLatomic", LibGLMLatomic}, {"glmlrocket", LibGLMLrocket},
    {"GLMLmenu", LibGLMLmenu},   {"glmlmyst", LibGLMLMyst},
};

// Both logo frames get these settings, so the swap changes only the picture.
void SetUpLogoMaterial(Material* m) {
  m->SetDiffuse(3, 1.0f);
  m->SetBlending(BlendMode::Transparency);
  m->SetImageAlpha(ImageAlpha::SuperBlackTransparent);
  m->SetTextureMode(TextureMode::Modulate);
  for (int c = 0; c < 4; ++c) m->SetEmission(c, 1.0f);
  m->SetCompression(Compression::HighQuality);
}

}  // namespace

void LoadingStep(Game& g) {
  AssetTables& a = g.assets;
  // A PreloadLast of -1 skips the loading screen: no sprite or word is set up.
  if (a.PreloadLast == -1) {
    g.match.phase = GamePhase::LoadingDone;
    return;
  }
  // Only the first loading frame builds the screen: the two words, the preload sprite and the
  // logo, which swaps after 0.6 of the clock.
  if (a.PreloadIndex == 0) {
    g.menu.MainList().AddItem(g, 277, 280, 1, "loading", false, 1.1, kOrdinaryWord);
    g.menu.MainList().AddItem(g, 257, 330, 1, "please_wait", false, 1.1, kOrdinaryWord);
    g.PreloadSprite->visible = true;
    MaterialLibrary& loading = g.scene.Library(LibGLMLloading);
    SetUpLogoMaterial(loading.AddTextureMaterial("1", g.LogoBitmaps[0]));
    SetUpLogoMaterial(loading.AddTextureMaterial("2", g.LogoBitmaps[1]));
    g.LogoSprite->SetMaterial(&loading, "1");
    g.LogoSprite->visible = true;
    g.LogoSwapTime = g.match.Now + 0.6;
  }
  if (a.PreloadIndex >= 0 && a.PreloadIndex < static_cast<int>(a.PreloadTable.size())) {
    const PreloadEntry& e = a.PreloadTable[static_cast<size_t>(a.PreloadIndex)];
    for (const auto& lib : kPreloadLibraries) {
      if (e.library == lib.name) {
        g.PreloadSprite->SetLibrary(&g.scene.Library(lib.id));
        break;
      }
    }
    g.PreloadSprite->SetMaterialName(e.material);
  }
  if (g.LogoSwapTime < g.match.Now) {
    g.LogoSprite->SetMaterialName(g.LogoSprite->MaterialName() == "1" ? "2" : "1");
    g.LogoSwapTime = g.match.Now + 0.6;
  }
  // One entry per frame: with PreloadLast 2, entries 0, 1 and 2 are shown and the third frame
  // moves to LoadingDone.
  ++a.PreloadIndex;
  if (a.PreloadIndex > a.PreloadLast) g.match.phase = GamePhase::LoadingDone;
}

void LoadingDoneStep(Game& g) {
  g.PreloadSprite->x = 320;
  g.PreloadSprite->SetMaterial(&g.scene.Library(LibGlmllogo), "logo");
  g.PreloadSprite->visible = false;
  g.scene.RemoveSprite(g.LogoSprite);
  // Cleared with the removal so the field no longer points at the removed sprite.
  g.LogoSprite = nullptr;
  g.LogoBitmaps[0].reset();
  g.LogoBitmaps[1].reset();
  g.match.phase = GamePhase::MainMenuBuild;
  g.menu.MainList().Clear();
}

void TerminateProgram(Game& g) {
  g.menu.MainList().Clear();
  g.quitRequested = true;
}

}  // namespace tdx
