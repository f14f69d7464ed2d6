/*
 * Creates, finds and removes menu words, and tracks the pointer over them. Each TMenuVrchol owns
 * one sprite from the GLMLmenu library. The sprite's size is the picture size times scale, and its
 * x and y are the word's centre. Its click box comes from the sizes table, or is 16 by 16 when the
 * name is not there. TMenuZoznam keeps words in insertion order through unique_ptr, so erasing a
 * word also removes its sprite. MouseMove and MouseClick record the pointer, UpdateHover then sets
 * HoverTag and grows or shrinks words, and TakeClick uses up a click.
 */
#include "menu/menu_items.h"

#include "app/game.h"

namespace tdx {

namespace {

// Linear search that returns the first entry with the name, or null when none has it.
const MenuItemEntry* FindMenuItem(const std::vector<MenuItemEntry>& sizes,
                                  const std::string& name) {
  for (const auto& e : sizes) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// The sprite's x and y are its centre, so keeping them while the size changes makes a word grow
// and shrink about its middle.
void SetSpriteSize(TMenuVrchol& n, double w, double h) {
  float cx = n.sprite->x, cy = n.sprite->y;
  n.sprite->width = static_cast<float>(w);
  n.sprite->height = static_cast<float>(h);
  n.sprite->x = cx;
  n.sprite->y = cy;
}

}  // namespace

TMenuVrchol::TMenuVrchol(Scene& scene, const std::vector<MenuItemEntry>& sizes, int x_, int y_,
                         int tag_, const std::string& name_, bool selectable_, double scale_,
                         int kind_)
    : x(x_),
      y(y_),
      tag(tag_),
      scale(scale_),
      selectable(selectable_),
      kind(kind_),
      name(name_),
      scene_(scene) {
  const MaterialLibrary& menu = scene.Library(LibGLMLmenu);
  sprite = scene.CreateSprite();
  sprite->SetMaterial(&menu, name);
  // A word without a picture of its own takes the size of the library's last material.
  const Material* found = nullptr;
  // With an empty library, found stays null and the picture size stays 0, giving a sprite of zero
  // size.
  for (int i = 0; i < menu.Count(); ++i) {
    found = menu.At(i);
    if (found->name == name) break;
  }
  if (found && found->picture) {
    pictureWidth = found->picture->width;
    pictureHeight = found->picture->height;
  }
  if (const MenuItemEntry* e = FindMenuItem(sizes, name)) {
    hitWidth = e->width;
    hitHeight = e->height;
  }
  sprite->width = static_cast<float>(pictureWidth * scale);
  sprite->height = static_cast<float>(pictureHeight * scale);
  // For example, a 100 by 20 picture at scale 1.2 placed at (270, 160) gives a 120 by 24 sprite
  // centred at (330, 172).
  sprite->x = static_cast<float>(x + sprite->width / 2.0);
  sprite->y = static_cast<float>(y + sprite->height / 2.0);
  sprite->visible = true;
}

// Because of this, erasing a node from a list also takes its sprite out of the scene.
TMenuVrchol::~TMenuVrchol() { scene_.RemoveSprite(sprite); }

TMenuVrchol* TMenuZoznam::AddItem(Game& g, int x, int y, int tag, const std::string& name,
                                  bool selectable, double scale, int kind) {
  return AddItem(g.scene, g.assets.MenuItemTable, x, y, tag, name, selectable, scale, kind);
}

TMenuVrchol* TMenuZoznam::AddItem(Scene& scene, const std::vector<MenuItemEntry>& sizes, int x,
                                  int y, int tag, const std::string& name, bool selectable,
                                  double scale, int kind) {
  nodes_.push_back(
      std::make_unique<TMenuVrchol>(scene, sizes, x, y, tag, name, selectable, scale, kind));
  return nodes_.back().get();
}

// The given width and height replace the scaled picture size. The frame is recorded in MenuState
// for the after-render hook, and only one frame is kept, so a later call replaces it.
TMenuVrchol* TMenuZoznam::AddSizedItem(Game& g, int x, int y, int tag, const std::string& name,
                                       bool selectable, double scale, int kind, int width,
                                       int height) {
  TMenuVrchol* n = AddItem(g, x, y, tag, name, selectable, scale, kind);
  n->sprite->width = static_cast<float>(width);
  n->sprite->height = static_cast<float>(height);
  n->sprite->x = static_cast<float>(x + width / 2.0);
  n->sprite->y = static_cast<float>(y + height / 2.0);
  g.menu.PopupFrameX = x;
  g.menu.PopupFrameY = y;
  g.menu.PopupFrameWidth = width;
  g.menu.PopupFrameHeight = height;
  g.menu.PopupFrameShown = true;
  return n;
}

// An index past the end is ignored, so RemoveFirst on an empty list does nothing.
void TMenuZoznam::RemoveAt(uint32_t index) {
  if (index < nodes_.size()) nodes_.erase(nodes_.begin() + index);
}

// Only the first word with the tag is removed, and the return value says whether one was found.
bool TMenuZoznam::RemoveTag(int tag) {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i]->tag == tag) {
      nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void TMenuZoznam::RemovePopupItems() {
  // Only the words are removed. Setting mode and PopupFrameShown back is left to the caller, as
  // AboutScreenStep does.
  std::erase_if(nodes_, [](const auto& n) { return n->kind == kPopupWord; });
}

TMenuVrchol* TMenuZoznam::FindTag(int tag) const {
  for (const auto& n : nodes_) {
    if (n->tag == tag) return n.get();
  }
  return nullptr;
}

void TMenuZoznam::ResizeTag(int tag, double factor) {
  if (TMenuVrchol* n = FindTag(tag)) {
    // The factor is relative to the scaled picture size, so a factor of 1 gives the word its
    // normal size back.
    SetSpriteSize(*n, n->pictureWidth * n->scale * factor, n->pictureHeight * n->scale * factor);
  }
}

void TMenuZoznam::ShowTag(int tag) {
  if (TMenuVrchol* n = FindTag(tag)) n->sprite->visible = true;
}

void TMenuZoznam::HideTag(int tag) {
  if (TMenuVrchol* n = FindTag(tag)) n->sprite->visible = false;
}

// The box is measured from the word's top-left x and y using hitWidth times scale, not the
// sprite's size, so hover growth never widens it. The comparisons are strict, so the edges do not
// count. For example, a word at (270, 160) with a 100 by 20 hit size and scale 1.2 takes x in
// (270, 390) and y in (160, 184).
bool HitTest(const Game& g, const TMenuZoznam& list, const TMenuVrchol& n) {
  if (!n.selectable) return false;
  if (!(list.mode == 1 || (list.mode == 2 && n.kind == kPopupWord))) return false;
  double mx = g.menu.MouseX, my = g.menu.MouseY;
  return n.x < mx && mx < n.x + n.hitWidth * n.scale && n.y < my &&
         my < n.y + n.hitHeight * n.scale;
}

// HoverTag is reset and then set by each word hit, so the last hit word in list order wins. A
// hovered word grows by 0.3 times FrameDelta each frame up to 105 percent of normal. For example,
// a FrameDelta of 0.02 grows it by 0.6 percent. The cap is checked on width only, and height is
// set with it.
void UpdateHover(Game& g) {
  MenuState& m = g.menu;
  const TMenuZoznam& list = m.MainList();
  m.HoverTag = 0;
  for (const auto& np : list.Nodes()) {
    TMenuVrchol& n = *np;
    if (!n.selectable) continue;
    double normalW = n.pictureWidth * n.scale, normalH = n.pictureHeight * n.scale;
    if (HitTest(g, list, n)) {
      m.HoverTag = n.tag;
      double grow = 1 + 0.3 * g.match.FrameDelta;
      double w = n.sprite->width * grow, h = n.sprite->height * grow;
      if (w > normalW * 1.05) {
        w = normalW * 1.05;
        h = normalH * 1.05;
      }
      SetSpriteSize(n, w, h);
    } else if (n.sprite->width > normalW) {
      double shrink = 1 - 0.3 * g.match.FrameDelta;
      double w = n.sprite->width * shrink, h = n.sprite->height * shrink;
      if (w < normalW) {
        w = normalW;
        h = normalH;
      }
      SetSpriteSize(n, w, h);
    }
  }
}

// Uses the same test as hovering but changes no sizes and leaves HoverTag as it is.
bool IsHovered(const Game& g, int tag) {
  const TMenuZoznam& list = g.menu.MainList();
  for (const auto& n : list.Nodes()) {
    if (n->tag == tag && HitTest(g, list, *n)) return true;
  }
  return false;
}

// A click is read once: the first caller in a frame takes it, and later callers see false.
bool TakeClick(Game& g) {
  if (!g.menu.MouseClicked) return false;
  g.menu.MouseClicked = false;
  return true;
}

void MouseMove(MenuState& m, int x, int y) {
  m.MouseX = x;
  m.MouseY = y;
}

void MouseClick(MenuState& m) { m.MouseClicked = true; }

}  // namespace tdx
