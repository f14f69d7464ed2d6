#include "display/match_view.h"

#include "display/scene.h"
#include "match/match.h"

namespace tdx {

namespace {

// A sprite shows what its look says; the picture is looked up again only when it changed.
void Place(Scene& scene, Sprite* s, const Look& l) {
  if (!s) return;
  s->x = l.x;
  s->y = l.y;
  s->width = l.width;
  s->height = l.height;
  s->rotation = l.rotation;
  s->visible = l.visible;
  if (l.library == kLibraryCount) return;
  const MaterialLibrary* lib = &scene.Library(l.library);
  if (s->Library() != lib) {
    s->SetMaterial(lib, std::string(l.MaterialName()));
  } else if (s->MaterialName() != l.MaterialName()) {
    s->SetMaterialName(std::string(l.MaterialName()));
  }
}

// The sprites of one list of bonus objects follow the list: one each, in order.
void Follow(Scene& scene, Rng* tumble, std::vector<Sprite*>& sprites,
            const std::vector<BonusObject>& objects) {
  while (sprites.size() > objects.size()) {
    scene.RemoveSprite(sprites.back());
    sprites.pop_back();
  }
  while (sprites.size() < objects.size()) sprites.push_back(scene.CreateSprite());
  for (size_t i = 0; i < objects.size(); ++i) {
    Place(scene, sprites[i], objects[i].look);
    // The fire ball tumbles: a look of its own, drawn from the look's generator.
    if (tumble) sprites[i]->rotation = static_cast<float>(tumble->Random(360));
  }
}

void Clear(Scene& scene, std::vector<Sprite*>& sprites) {
  for (Sprite* s : sprites) scene.RemoveSprite(s);
  sprites.clear();
}

}  // namespace

void BuildMatchView(MatchView& v, Scene& scene, const Match& m, Rng& look) {
  if (v.built) return;
  v.built = true;
  for (int slot = 0; slot < kWormCount; ++slot) {
    WormSprites& ws = v.worms[static_cast<size_t>(slot)];
    // Creation order is drawing order: the marker lies under the shots, the teleport
    // flash over everything the worm owns.
    ws.rip = scene.CreateSprite();
    ws.fireball = scene.CreateSprite();
    for (Sprite*& carrier : ws.carrier) {
      carrier = scene.CreateSprite();
      carrier->width = carrier->height = 0;
    }
    ws.missile = scene.CreateSprite();
    for (Sprite*& s : ws.bullets) s = scene.CreateSprite();
    for (Sprite*& s : ws.laser) s = scene.CreateSprite();
    for (Sprite*& s : ws.viruses) s = scene.CreateSprite();
    ws.teleport = scene.CreateSprite();
    // Two fires for the infernal worm: yellow into red, and yellow into green.
    for (int i = 0; i < 2; ++i) {
      FireEffect* fire = scene.CreateFire();
      fire->inner = Colour4{1, 1, 0, 1};
      fire->outer = i == 0 ? Colour4{1, 0, 0, 1} : Colour4{0, 1, 0, 1};
      fire->disabled = true;
      fire->carrier = ws.carrier[static_cast<size_t>(i)];
      ws.fires[static_cast<size_t>(i)] = fire;
    }
  }
  ShowMatch(v, scene, m, look);
}

void ShowBonusPlaces(MatchView& v, Scene& scene, const Match& m) {
  if (!v.built) return;
  HideBonusPlaces(v, scene);  // a second match start must not leave the first one's behind
  for (size_t i = 0; i < kBonusSlots; ++i) {
    v.swirl[i] = scene.CreateSprite();
    v.picture[i] = scene.CreateSprite();
    Place(scene, v.swirl[i], m.bonus.slots[i].swirl);
    Place(scene, v.picture[i], m.bonus.slots[i].picture);
  }
}

void HideBonusPlaces(MatchView& v, Scene& scene) {
  for (size_t i = 0; i < kBonusSlots; ++i) {
    scene.RemoveSprite(v.picture[i]);
    scene.RemoveSprite(v.swirl[i]);
    v.picture[i] = v.swirl[i] = nullptr;
  }
  Clear(scene, v.shots);
  Clear(scene, v.diggers);
  Clear(scene, v.bombs);
}

void ShowMatch(MatchView& v, Scene& scene, const Match& m, Rng& look) {
  if (!v.built) return;
  for (int slot = 0; slot < kWormCount; ++slot) {
    const TCerv& w = m.Worm(slot);
    WormSprites& ws = v.worms[static_cast<size_t>(slot)];
    Place(scene, ws.rip, w.ripLook);
    Place(scene, ws.fireball, w.fireballLook);
    for (size_t i = 0; i < 2; ++i) {
      Place(scene, ws.carrier[i], w.infernalCarrier[i]);
      ws.carrier[i]->visible = true;  // the fire hangs on it; the carrier itself has no picture
      ws.fires[i]->disabled = !w.infernalOn;
    }
    Place(scene, ws.missile, w.missileLook);
    for (size_t i = 0; i < kBulletCount; ++i) Place(scene, ws.bullets[i], w.bulletLook[i]);
    for (size_t i = 0; i < kLaserBeamCount; ++i) Place(scene, ws.laser[i], w.laserBeam[i]);
    for (size_t i = 0; i < kVirusCount; ++i) Place(scene, ws.viruses[i], w.virusLook[i]);
    Place(scene, ws.teleport, w.teleportLook);
  }
  for (size_t i = 0; i < kBonusSlots; ++i) {
    Place(scene, v.swirl[i], m.bonus.slots[i].swirl);
    Place(scene, v.picture[i], m.bonus.slots[i].picture);
  }
  const BonusObjectLists& objects = m.bonus.objects;
  if (v.swirl[0]) {
    Follow(scene, m.phase == GamePhase::Playing ? &look : nullptr, v.shots, objects.BonusShots);
    Follow(scene, nullptr, v.diggers, objects.Diggers);
    Follow(scene, nullptr, v.bombs, objects.Bombs);
  }
}

}  // namespace tdx
