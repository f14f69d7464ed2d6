/*
 * Loads and saves the match settings through the set-up store when one is set, otherwise through
 * the file at SetupPath.
 */
#include "app/game.h"

namespace tdx {

Game::Game() = default;
Game::~Game() = default;

bool Game::LoadSetup(std::string& error) {
  if (setupStore) return setupStore->Load(match.settings, error);
  return LoadSettings(SetupPath(), match.settings, error);
}

bool Game::SaveSetup(std::string& error) {
  if (setupStore) return setupStore->Save(match.settings, error);
  return SaveSettings(SetupPath(), match.settings, error);
}

}  // namespace tdx
