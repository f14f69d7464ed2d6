// Gamepads as keys, driven through SDL's virtual joysticks (no pad needs to be plugged in).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/game.h"
#include "app/round_cycle.h"
#include "match/arena/worm.h"
#include "platform/gamepads.h"
#include "players/input.h"

namespace tdx {
namespace {

// The cases pin the dead-zone edge from both sides: one step inside it reads 0, the bound itself
// reads a push, and the extremes of the signed 16-bit axis range (32767 and -32768) read 1 and -1.
TEST(PadStick, OnlyPushesBeyondTheDeadZoneCount) {
  struct Case {
    int axis;
    int direction;
  };
  const Case cases[] = {
      {0, 0},
      {-1, 0},
      {3000, 0},
      {-3000, 0},
      {kStickDeadZone - 1, 0},
      {-kStickDeadZone + 1, 0},
      {kStickDeadZone, 1},
      {-kStickDeadZone, -1},
      {32767, 1},
      {-32768, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StickDirection(c.axis), c.direction) << c.axis;
}

// Turns the 256-entry key table into the set of codes whose entry is nonzero, so expectations
// compare which keys are held, whatever value marks them.
std::set<int> Down(const std::array<uint8_t, 256>& keys) {
  std::set<int> down;
  for (int k = 0; k < 256; ++k) {
    if (keys[static_cast<size_t>(k)]) down.insert(k);
  }
  return down;
}

// A virtual pad: the handle the test moves it with.
struct VirtualPad {
  SDL_Joystick* joystick = nullptr;
  int32_t id = -1;
};

class Pads : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL_WasInit is checked only after the Gamepads exists, so the check sees SDL as it is once
    // the game's pad reader is built.
    pads_ = std::make_unique<Gamepads>();
    // Virtual pads need no device, display or udev: SDL's joysticks start anywhere.
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << "no joystick support: " << SDL_GetError();
  }
  // Detaching before the Gamepads is dropped, then flushing the queue, keeps this test's device
  // events from reaching the next test.
  void TearDown() override {
    for (VirtualPad& p : attached_) Detach(p);
    pads_.reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // A pad SDL knows the layout of (a game controller), or a bare joystick with two axes,
  // eight buttons and a hat. Plugging in is seen at the next Refresh, as on a device event.
  VirtualPad Attach(bool controller) {
    // d is a device index. A controller pad gets SDL's full controller axis and button counts and
    // no hat; the bare joystick gets 2 axes, 8 buttons and 1 hat.
    const int d = controller ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                         SDL_CONTROLLER_AXIS_MAX,
                                                         SDL_CONTROLLER_BUTTON_MAX, 0)
                             : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 1);
    EXPECT_GE(d, 0) << SDL_GetError();
    VirtualPad p;
    p.joystick = SDL_JoystickOpen(d);
    EXPECT_NE(p.joystick, nullptr) << SDL_GetError();
    // The instance id, not the device index, is what PadOf is asked with and what Detach matches
    // on.
    p.id = SDL_JoystickInstanceID(p.joystick);
    attached_.push_back(p);
    // Refreshing here lets callers ask PadOf for the new pad at once.
    pads_->Refresh();
    return p;
  }
  void Detach(VirtualPad& p) {
    if (!p.joystick) return;
    // SDL_JoystickDetachVirtual takes a device index, so the index whose instance id matches this
    // pad is searched for.
    for (int d = 0; d < SDL_NumJoysticks(); ++d) {
      if (SDL_JoystickGetDeviceInstanceID(d) == p.id) SDL_JoystickDetachVirtual(d);
    }
    SDL_JoystickClose(p.joystick);
    // p may be a copy returned by Attach, so the entries in attached_ are cleared too; TearDown
    // then skips pads a test has already detached.
    for (VirtualPad& a : attached_) {
      if (a.id == p.id) a.joystick = nullptr;
    }
    p.joystick = nullptr;
  }
  std::array<uint8_t, 256> Keys() {
    // Pumps the states set with SDL_JoystickSetVirtual* into the joysticks before Read fills a
    // zeroed table.
    SDL_JoystickUpdate();
    std::array<uint8_t, 256> keys{};
    pads_->Read(keys);
    return keys;
  }

  std::unique_ptr<Gamepads> pads_;
  std::vector<VirtualPad> attached_;
};

TEST_F(Pads, ControllerButtonsDpadAndStickReadAsTheirPadKeys) {
  VirtualPad v = Attach(true);
  const int pad = pads_->PadOf(v.id);
  ASSERT_GE(pad, 0);
  // The key code a button of this pad reads as.
  auto code = [pad](PadButton b) { return int(PadKeyCode(pad, b)); };
  struct Case {
    const char* what;
    int button;  // SDL controller button held, or -1
    int stick;   // left stick x
    std::set<int> keys;
  };
  const Case cases[] = {
      {"nothing", -1, 0, {}},
      {"a", SDL_CONTROLLER_BUTTON_A, 0, {code(kPadA)}},
      {"b", SDL_CONTROLLER_BUTTON_B, 0, {code(kPadB)}},
      {"x", SDL_CONTROLLER_BUTTON_X, 0, {code(kPadX)}},
      {"y", SDL_CONTROLLER_BUTTON_Y, 0, {code(kPadY)}},
      {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, {code(kPadLeftShoulder)}},
      {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, {code(kPadRightShoulder)}},
      {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, {code(kPadLeft)}},
      {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, {code(kPadRight)}},
      {"start is no key", SDL_CONTROLLER_BUTTON_START, 0, {}},
      {"d-pad up is no key", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, {}},
      {"stick left", -1, -20000, {code(kPadLeft)}},
      {"stick right", -1, 32767, {code(kPadRight)}},
      {"stick resting off centre", -1, 9000, {}},
      {"stick trembling just inside the dead zone", -1, -(kStickDeadZone - 1), {}},
      {"stick right while a is held",
       SDL_CONTROLLER_BUTTON_A,
       20000,
       {code(kPadA), code(kPadRight)}},
  };
  // Each case presses, reads, then releases and checks that nothing stays down, so no case can
  // leak a held key into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.button >= 0) SDL_JoystickSetVirtualButton(v.joystick, c.button, 1);
    // The axis is set in every case, 0 included, so a stick case is never read with a stale value.
    SDL_JoystickSetVirtualAxis(v.joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(c.stick));
    EXPECT_EQ(Down(Keys()), c.keys);
    if (c.button >= 0) SDL_JoystickSetVirtualButton(v.joystick, c.button, 0);
    SDL_JoystickSetVirtualAxis(v.joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(Down(Keys()), std::set<int>{}) << "released";
  }
}

TEST_F(Pads, JoystickWithoutALayoutReadsItsFirstAxisHatAndSixButtons) {
  VirtualPad v = Attach(false);
  const int pad = pads_->PadOf(v.id);
  ASSERT_GE(pad, 0);
  // Buttons 0 to 5 read as kPadA onwards in order; buttons 6 and 7 give no key.
  for (int b = 0; b < 8; ++b) {
    SDL_JoystickSetVirtualButton(v.joystick, b, 1);
    const std::set<int> expected =
        b < 6 ? std::set<int>{PadKeyCode(pad, static_cast<PadButton>(kPadA + b))} : std::set<int>{};
    EXPECT_EQ(Down(Keys()), expected) << "button " << b;
    SDL_JoystickSetVirtualButton(v.joystick, b, 0);
  }
  // A diagonal hat reads only its left part.
  SDL_JoystickSetVirtualHat(v.joystick, 0, SDL_HAT_LEFTUP);
  EXPECT_EQ(Down(Keys()), std::set<int>{PadKeyCode(pad, kPadLeft)});
  SDL_JoystickSetVirtualHat(v.joystick, 0, SDL_HAT_RIGHT);
  EXPECT_EQ(Down(Keys()), std::set<int>{PadKeyCode(pad, kPadRight)});
  SDL_JoystickSetVirtualHat(v.joystick, 0, SDL_HAT_CENTERED);
  SDL_JoystickSetVirtualAxis(v.joystick, 0, -32768);
  EXPECT_EQ(Down(Keys()), std::set<int>{PadKeyCode(pad, kPadLeft)});
  // 4000 on the first axis is expected to give no key, and the second axis is ignored even at full
  // push.
  SDL_JoystickSetVirtualAxis(v.joystick, 0, 4000);
  SDL_JoystickSetVirtualAxis(v.joystick, 1, 32767);  // the second axis steers nothing
  EXPECT_EQ(Down(Keys()), std::set<int>{});
}

// Two pads of different kinds hold their first button at once; one table carries both, under
// different pad numbers.
TEST_F(Pads, PadsReadTogetherEachUnderItsOwnNumber) {
  VirtualPad a = Attach(true);
  VirtualPad b = Attach(false);
  const int padA = pads_->PadOf(a.id), padB = pads_->PadOf(b.id);
  ASSERT_GE(padA, 0);
  ASSERT_GE(padB, 0);
  EXPECT_NE(padA, padB);
  SDL_JoystickSetVirtualButton(a.joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(b.joystick, 0, 1);
  EXPECT_EQ(Down(Keys()), (std::set<int>{PadKeyCode(padA, kPadA), PadKeyCode(padB, kPadA)}));
}

// The game reading the key table the platform fills: a worm steered by a pad.
class PadsInGame : public Pads {
 protected:
  void SetUp() override {
    Pads::SetUp();
    // When the base SetUp skipped the test, the game is not set up.
    if (IsSkipped()) return;
    CreateWorms(g.match);
    // Every slot is switched off first, so only the slots Human enables read keys.
    for (auto& p : g.match.settings.players) p.controller = CtrlOff;
    g.match.phase = GamePhase::Playing;
  }
  TCerv& Human(int slot, uint8_t l, uint8_t r, uint8_t f) {
    g.match.settings.players[slot].controller = CtrlHuman;
    TCerv& w = g.match.Worm(slot);
    w.alive = 1;
    w.kind = WormKind::Traveller;
    w.leftKey = l;
    w.rightKey = r;
    w.fireKey = f;
    return w;
  }
  // One frame: the platform's key table (pads only here), the poll, the controls.
  void Frame() {
    g.input.Polled = Keys();
    processkeyboard(g.input, g.match);
    // Controls are applied only while Playing; in a key prompt a Frame only polls.
    if (g.match.phase == GamePhase::Playing) PlayControls(g);
  }
  Game g;
};

TEST_F(PadsInGame, StickTurnsAWormAndAPadPulledOutLetsGoThenComesBackUnderItsNumber) {
  VirtualPad v = Attach(true);
  const int pad = pads_->PadOf(v.id);
  ASSERT_GE(pad, 0);
  TCerv& w =
      Human(0, PadKeyCode(pad, kPadLeft), PadKeyCode(pad, kPadRight), PadKeyCode(pad, kPadA));
  SDL_JoystickSetVirtualAxis(v.joystick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
  Frame();
  EXPECT_TRUE(w.turnLeft);
  EXPECT_FALSE(w.turnRight);

  // Pulled out mid-turn: released at once, before the device event is even handled.
  Detach(v);
  Frame();
  EXPECT_FALSE(w.turnLeft);
  EXPECT_FALSE(w.turnRight);
  pads_->Refresh();
  Frame();
  // Once Refresh has handled the removal, the key table holds nothing.
  EXPECT_EQ(Down(g.input.Keys), std::set<int>{});

  // Another kind of pad plugged in meanwhile does not take the absent pad's number...
  VirtualPad other = Attach(false);
  // The bare joystick, plugged in while the controller is away, must not take the controller's
  // number.
  EXPECT_NE(pads_->PadOf(other.id), pad);
  // ...and the pad plugged in again steers the same worm at once.
  VirtualPad again = Attach(true);
  // The controller plugged in again gets its old number, so the keys already bound to the worm
  // steer it without rebinding.
  EXPECT_EQ(pads_->PadOf(again.id), pad);
  SDL_JoystickSetVirtualButton(again.joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  Frame();
  EXPECT_TRUE(w.turnRight);
  EXPECT_FALSE(w.turnLeft);
}

TEST_F(PadsInGame, KeyPromptSeesAPadButtonPressedAloneThenReleased) {
  // The phase is set before the pad is attached, so no Frame in this test applies controls.
  g.match.phase = GamePhase::CaptureLeftKey;
  VirtualPad v = Attach(true);
  const int pad = pads_->PadOf(v.id);
  ASSERT_GE(pad, 0);
  // A stick resting off centre must not count as a key held alone.
  SDL_JoystickSetVirtualAxis(v.joystick, SDL_CONTROLLER_AXIS_LEFTX, 7000);  // resting off centre
  Frame();
  EXPECT_FALSE(SingleKeyDown(g.input));
  SDL_JoystickSetVirtualButton(v.joystick, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  Frame();
  // Two frames with the button held: the prompt still sees a key down.
  Frame();
  EXPECT_FALSE(NoKeyDown(g.input));
  SDL_JoystickSetVirtualButton(v.joystick, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0);
  // On release, the prompt sees one key pressed alone and now nothing down, and that key is the
  // shoulder's pad code.
  Frame();
  EXPECT_TRUE(SingleKeyDown(g.input));
  EXPECT_TRUE(NoKeyDown(g.input));
  EXPECT_EQ(LastKeyDown(g.input), PadKeyCode(pad, kPadRightShoulder));
}

}  // namespace
}  // namespace tdx
