#include "records/player_data.h"

std::string PlayerData::toJson() const { return engine::json::write(*this); }

bool PlayerData::fromJson(std::string_view text, PlayerData& out) { return engine::json::read(text, out); }
